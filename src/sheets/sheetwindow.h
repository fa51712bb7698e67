#pragma once

#include <QPixmap>
#include <QWidget>

#include "sheets/sheetfacts.h"

class QLabel;

namespace orvane {

class BoundBoxes;
class RecordSource;

// One sheet: a window showing one record of its table through boxes bound to
// the fields of the current record, with four navigation buttons guarded by
// the date check and a "Fermer" button. The five sheets are this one class
// driven by their facts (sheetfacts.h) and layouts (sheetlayouts.h); every
// control carries the objectName its sheet gives it.
//
// The bound boxes are read-only while no record is current (before the
// first selection, past either end, after a delete, on an empty selection):
// typing there could not be stored. A key typed into them then shows
// noRecordHint() beside the box.
//
// The window owns its record source (a child named "BaseR", "BaseRb" or
// "baseRb") and never destroys it: closing a sheet only hides it, keeping the
// selection, the current record and anything typed but not saved.
//
// Inside the main window a sheet lives in a QMdiSubWindow; showSheet() and
// hideSheet() show and hide that frame (or the sheet itself when it has
// none).
class SheetWindow : public QWidget {
    Q_OBJECT
public:
    explicit SheetWindow(const SheetFacts &facts, QWidget *parent = nullptr);
    ~SheetWindow() override;

    const SheetFacts &facts() const { return facts_; }
    RecordSource &recordSource() const { return *source_; }
    // The boxes bound to the fields of the current record.
    BoundBoxes &boundBoxes() const { return *boxes_; }

    // The picture control covering the window (`Image1`).
    QLabel *image1() const { return image1_; }
    // The title label, shown or hidden by its flag.
    QLabel *titleLabel() const;
    // A control of the sheet by objectName, or nullptr.
    QWidget *control(const QString &name) const;
    // The text a box shows now (one-line or multi-line box, or label).
    QString boxText(const QString &name) const;

    // The window's own background picture, drawn under every control and
    // stretched over the window. A null pixmap clears it.
    void setBackgroundPicture(const QPixmap &picture);
    QPixmap backgroundPicture() const { return background_; }

    void showSheet();
    void hideSheet();
    // Whether the sheet is on screen (its frame and the main window shown).
    bool isSheetShown() const;

    // A navigation button: the date check, then the move. Dates out of order
    // give "Dates non valides !" and no move; a move the record source
    // refuses is ignored. A write of the typing that the move cannot make
    // is reported and settled as writeguard.h says; the sheet stays.
    void navigate(Move move);

    // The hint shown when the user types into a box while no record is
    // current: the boxes then take no typing (it would have nowhere to go).
    static QString noRecordHint();

    // The sale sheet's "ok": shows the contract date boxes when the flag box
    // holds exactly "o" or "O", hides them otherwise. Writes nothing.
    void applyContractFlag();

    // Size of the client area, from the sheet's twips at the screen's DPI.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    // Bound boxes take typing only while a record (or a new one) is current.
    void updateEditable();

    const SheetFacts &facts_;
    RecordSource *source_ = nullptr;
    BoundBoxes *boxes_ = nullptr;
    QLabel *image1_ = nullptr;
    QList<QWidget *> boundBoxes_;
    QPixmap background_;
    QSize clientSize_;
};

} // namespace orvane
