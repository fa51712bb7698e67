#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "data/recordview.h"

class QWidget;

namespace orvane {

class RecordSource;
struct TableInfo;

// A window's boxes bound to the fields of its record source's current
// record: the binding rules the sheets and the maintenance lookup follow.
//
//  1. Whenever a record becomes current every bound box is loaded with the
//     display text of its field (jet::displayText; NULL shows as empty
//     text; the CR LF line breaks of a multi-line box show as line breaks)
//     and every changed mark is cleared. With no current record the boxes
//     show empty text.
//  2. A change of a bound text box's text, by the user or by code, sets its
//     changed mark. A bound label counts as changed when its text differs
//     from the text it was loaded with (so setting the author label of a
//     new record makes the author part of the record).
//  3. The record source writes the changed boxes (see recordsource.h): text
//     in the engine's UTF-8, an emptied box as NULL, the line breaks of a
//     multi-line box as CR LF, unless that would no longer fit a text column.
//
// Boxes are QLineEdit, QTextEdit, QPlainTextEdit or QLabel. A box bound
// twice keeps its latest field. Created with its record source, whose
// record it shows from then on (in place of any boxes bound before); both
// usually belong to the same window.
class BoundBoxes : public QObject, public RecordView {
    Q_OBJECT
public:
    explicit BoundBoxes(RecordSource *source, QObject *parent = nullptr);
    ~BoundBoxes() override;

    // Binds a box to a field of the selection (the name matches columns
    // without regard to case). Never fails; a field the table lacks makes
    // the record source's next Refresh fail.
    void bind(QWidget *box, const QString &field);
    // Binds every field of `table` to the child of `window` whose objectName
    // is the field's box. Returns the boxes it did not find.
    QStringList bindFields(QWidget *window, const TableInfo &table);
    // Whether the box's changed mark is set (a label: whether it differs).
    bool isChanged(const QWidget *box) const;

    void resolve(const jet::TableInfo &table) override;
    void load(const jet::Row *row) override;
    jet::FieldValues values(bool all) const override;
    bool typedInto() const override;
    bool changed() const override;
    void clearMarks() override;

private:
    struct Binding;
    QPointer<RecordSource> source_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::optional<jet::TableInfo> table_;   // the table last resolved
    bool loading_ = false;
};

}  // namespace orvane
