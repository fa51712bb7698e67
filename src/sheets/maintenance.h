#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class RecordSource;

// `maintenance`, captioned "Recherche de maintenance": tells whether the
// equipment shown on the loan or return sheet was sold with a maintenance
// contract, and for how long. A top-level window with a hidden record source
// `baseRv` over the sales table of the trade database; its five boxes are
// disabled. Created by the first lookup, afterwards only hidden ("ok") and
// shown again by the next lookup.
//
// The contract dates and their caption are shown after a sale flagged "O" or
// "o" and hidden after one flagged "N" or "n"; any other flag, no flag or no
// sale leaves them as the previous lookup left them.
class MaintenanceWindow : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceWindow(QWidget *owner = nullptr);

    RecordSource *recordSource() const { return baseRv_; }

    // Looks `serial` up in the sales table and shows the window (the
    // "maintenu ?" button of the loan and return sheets; `equipment` and
    // `serial` are the texts of the sheet's boxes). The trade database is
    // the one stored under `cheminbaseb`, or the built-in one when none is
    // stored. An empty serial number shows "Veuillez entrer le numéro de
    // série"; any failure shows "Erreur lors de l'accès à  maintenance" and
    // leaves the window as it is; neither shows the window.
    void lookUp(const QString &equipment, const QString &serial);

private:
    void showDates(bool visible);

    RecordSource *baseRv_;
    QLineEdit *materielmaint_;
    QLineEdit *numseriemaint_;
    QLineEdit *ouinonmaint_;
    QLabel *label4_;
    QLineEdit *dumaint_;
    QLineEdit *aumaint_;
};

// The lookup window of the application, created on first call as a
// top-level window owned by `from`'s main window.
MaintenanceWindow *maintenanceWindow(QWidget *from);

// What "maintenu ?" does: runs the lookup for the sheet's texts in the
// window of `from`'s main window.
void showMaintenanceLookup(const QString &equipment, const QString &serial, QWidget *from);

} // namespace orvane
