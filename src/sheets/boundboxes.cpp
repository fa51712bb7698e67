/*
 * Binds line edits, text edits, plain text edits and labels to named fields, and serves as the
 * RecordView of one RecordSource. resolve maps each field to a table column, load fills the boxes
 * from a row, values gathers the changed (or all) boxes as field values, and clearMarks makes
 * every box count as unchanged. Text boxes mark themselves through their textChanged signals
 * except while load runs, and labels compare against the text they were loaded with. Boxes are
 * held through QPointer, so a destroyed box is skipped.
 */
#include "sheets/boundboxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include "data/recordsource.h"
#include "data/schema.h"

namespace orvane {

namespace {

// Engine text is UTF-8; passing the size converts the whole string, bytes past any zero included.
QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

struct BoundBoxes::Binding {
    enum Kind { Line, Rich, Plain, Label };
    // Becomes null when the widget is destroyed; every caller of text and setText checks it first.
    QPointer<QWidget> box;
    Kind kind = Line;
    QString field;
    int column = -1;       // column of the resolved table; -1 until resolved
    bool marked = false;   // changed mark of a text box
    QString loadedText;    // what a label was loaded with

    // The static casts rely on kind having been set from the same qobject_cast that accepted the
    // box in bind.
    QString text() const {
        switch (kind) {
        case Line: return static_cast<QLineEdit *>(box.data())->text();
        case Rich: return static_cast<QTextEdit *>(box.data())->toPlainText();
        case Plain: return static_cast<QPlainTextEdit *>(box.data())->toPlainText();
        case Label: return static_cast<QLabel *>(box.data())->text();
        }
        return QString();
    }
    void setText(const QString &t) {
        switch (kind) {
        case Line: static_cast<QLineEdit *>(box.data())->setText(t); break;
        case Rich: static_cast<QTextEdit *>(box.data())->setPlainText(t); break;
        case Plain: static_cast<QPlainTextEdit *>(box.data())->setPlainText(t); break;
        case Label: static_cast<QLabel *>(box.data())->setText(t); break;
        }
        // A record shows from its first line. A box drawn shorter than a
        // line keeps the scrolling the user's typing gave it otherwise, and
        // the next record it shows would start below its visible part.
        if (multiLine())
            static_cast<QAbstractScrollArea *>(box.data())->verticalScrollBar()->setValue(0);
    }
    bool multiLine() const { return kind == Rich || kind == Plain; }
    bool changed() const {
        if (!box) return false;
        // A label compares its current text with what it was loaded with; a text box uses the mark
        // set by textChanged.
        return kind == Label ? text() != loadedText : marked;
    }
};

BoundBoxes::BoundBoxes(RecordSource *source, QObject *parent) : QObject(parent), source_(source) {
    if (source) source->setView(this);
}

BoundBoxes::~BoundBoxes() {
    // Detaches only if this is still the source's view, so a later view on the same source stays
    // attached; source_ is null if the source went first.
    if (source_ && source_->view() == this) source_->setView(nullptr);
}

void BoundBoxes::bind(QWidget *box, const QString &field) {
    if (!box) return;
    for (const auto &b : bindings_) {
        // Rebinding a known box changes only its field and column; its kind and signal connection
        // stay as they were.
        if (b->box == box) {
            b->field = field;
            b->column = table_ ? table_->columnIndex(field.toStdString()) : -1;
            return;
        }
    }
    auto b = std::make_unique<Binding>();
    b->box = box;
    b->field = field;
    Binding *raw = b.get();
    // Captures the raw Binding, which lives as long as bindings_ owns it; with this as context,
    // the connection ends with this object.
    auto mark = [this, raw] {
        // Text set by load itself is not a user change, since loading_ is set across the whole
        // load loop.
        if (!loading_) raw->marked = true;
    };
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        raw->kind = Binding::Line;
        connect(line, &QLineEdit::textChanged, this, mark);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        raw->kind = Binding::Rich;
        connect(rich, &QTextEdit::textChanged, this, mark);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        raw->kind = Binding::Plain;
        connect(plain, &QPlainTextEdit::textChanged, this, mark);
    } else if (auto *label = qobject_cast<QLabel *>(box)) {
        raw->kind = Binding::Label;
        // A field's text is shown as it is, never read as markup.
        label->setTextFormat(Qt::PlainText);
        // The label's present text is its baseline until the first load, so the label counts as
        // changed only once its text differs.
        raw->loadedText = label->text();
    } else {
        // An unsupported widget is not kept: its Binding is freed when b goes out of scope.
        qWarning("BoundBoxes: %s cannot be bound", qPrintable(box->objectName()));
        return;
    }
    // A box bound after a resolve gets its column at once; otherwise the next resolve fills it in.
    if (table_) raw->column = table_->columnIndex(field.toStdString());
    bindings_.push_back(std::move(b));
}

QStringList BoundBoxes::bindFields(QWidget *window, const TableInfo &table) {
    QStringList missing;
    for (const FieldInfo &f : table.fields) {
        // findChild searches all descendants by objectName; a field whose box is not found is
        // reported, not bound.
        QWidget *box = window->findChild<QWidget *>(f.box);
        if (box)
            bind(box, f.name);
        else
            missing << f.box;
    }
    return missing;
}

bool BoundBoxes::isChanged(const QWidget *box) const {
    for (const auto &b : bindings_)
        if (b->box == box) return b->changed();
    return false;
}

void BoundBoxes::resolve(const jet::TableInfo &table) {
    for (const auto &b : bindings_) {
        // Every binding gets a new column, even one whose box is gone. Only a live box with no
        // matching column throws, so a destroyed box never fails the resolve.
        b->column = table.columnIndex(b->field.toStdString());
        if (b->box && b->column < 0)
            throw jet::Error(jet::ErrorCode::NoSuchColumn,
                             "no field " + b->field.toStdString() + " in table " + table.name);
    }
    // The table is kept only when no binding has thrown.
    table_ = table;
}

void BoundBoxes::load(const jet::Row *row) {
    loading_ = true;
    for (const auto &b : bindings_) {
        if (!b->box) continue;
        QString text;
        // No row, an unresolved column or a row shorter than the column index each leave the box
        // empty.
        if (row && b->column >= 0 && size_t(b->column) < row->size()) {
            // A field with no display text (NULL) shows as empty.
            if (const auto shown = jet::displayText((*row)[size_t(b->column)])) text = toQString(*shown);
            // For example "a\r\nb" shows as two lines in a multi-line box; a single-line box keeps
            // the CR LF as it is.
            if (b->multiLine()) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        }
        b->setText(text);
        b->marked = false;
        // The baseline is read back from the label, so changed compares like with like.
        if (b->kind == Binding::Label) b->loadedText = b->text();
    }
    loading_ = false;
}

jet::FieldValues BoundBoxes::values(bool all) const {
    jet::FieldValues values;
    // Nothing is gathered before a successful resolve.
    if (!table_) return values;
    for (const auto &b : bindings_) {
        // With all set, every live resolved box is taken whether changed or not; otherwise only
        // the changed ones.
        if (!b->box || b->column < 0 || (!all && !b->changed())) continue;
        QString text = b->text();
        const jet::Column &column = table_->columns[size_t(b->column)];
        if (b->multiLine()) {
            // Stored line breaks are CR LF, as other Windows programs
            // expect, unless that would no longer fit a text column.
            QString crlf = text;
            crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            // Example with a 10-character text column: "abcd\nefgh" (9) grows to 10 with CR LF and
            // fits, so it is stored with CR LF. "abcde\nefgh" would grow to 11, so it keeps its
            // bare LF. A non-text column, or one with no positive maxChars, always gets CR LF.
            if (column.type != jet::ColumnType::Text || column.maxChars() <= 0 ||
                crlf.size() <= column.maxChars())
                text = crlf;
        }
        // An emptied box is written as NULL, not as empty text. Two boxes bound to one field write
        // the same key, and the later binding wins.
        if (text.isEmpty())
            values[column.name] = std::nullopt;
        else
            values[column.name] = text.toStdString();
    }
    return values;
}

bool BoundBoxes::typedInto() const {
    for (const auto &b : bindings_)
        if (b->kind != Binding::Label && b->column >= 0 && b->changed()) return true;
    return false;
}

bool BoundBoxes::changed() const {
    for (const auto &b : bindings_)
        if (b->column >= 0 && b->changed()) return true;
    return false;
}

void BoundBoxes::clearMarks() {
    for (const auto &b : bindings_) {
        b->marked = false;
        // Each live label's current text becomes its new baseline; every text box loses its mark.
        if (b->kind == Binding::Label && b->box) b->loadedText = b->text();
    }
}

}  // namespace orvane
