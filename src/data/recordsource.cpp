#include "data/recordsource.h"

#include <QWidget>

#include "data/schema.h"

namespace orvane {

namespace {
[[noreturn]] void notYet() {
    throw jet::Error(jet::ErrorCode::Unsupported, "record source not available yet");
}
}  // namespace

struct RecordSource::Impl {
    QString databaseName;
    QString selection;
};

void OpenRecordset::AddNew() { notYet(); }
void OpenRecordset::Delete() { notYet(); }
void OpenRecordset::MoveFirst() { notYet(); }
void OpenRecordset::MoveLast() { notYet(); }
void OpenRecordset::MovePrevious() { notYet(); }
void OpenRecordset::MoveNext() { notYet(); }
jet::Bookmark OpenRecordset::LastModified() const { notYet(); }
jet::Bookmark OpenRecordset::Bookmark() const { notYet(); }
void OpenRecordset::setBookmark(jet::Bookmark) { notYet(); }
bool OpenRecordset::bof() const { return true; }
bool OpenRecordset::eof() const { return true; }
int OpenRecordset::recordCount() const { return 0; }

RecordSource::RecordSource(QObject *parent)
    : QObject(parent), d_(std::make_unique<Impl>()), recordset_(this) {}
RecordSource::~RecordSource() = default;

QString RecordSource::databaseName() const { return d_->databaseName; }
void RecordSource::setDatabaseName(const QString &path) { d_->databaseName = path; }
QString RecordSource::recordSource() const { return d_->selection; }
void RecordSource::setRecordSource(const QString &selection) { d_->selection = selection; }
void RecordSource::Refresh() { notYet(); }
void RecordSource::UpdateRecord() { notYet(); }
OpenRecordset &RecordSource::Recordset() {
    throw jet::Error(jet::ErrorCode::NoCurrentRow, "the record source is not open");
}
bool RecordSource::isOpen() const { return false; }
bool RecordSource::hasCurrentRecord() const { return false; }
bool RecordSource::isAddingNew() const { return false; }
void RecordSource::bind(QWidget *, const QString &) {}
QStringList RecordSource::bindFields(QWidget *window, const TableInfo &table) {
    QStringList missing;
    for (const FieldInfo &f : table.fields) {
        QWidget *box = window->findChild<QWidget *>(f.box);
        if (box)
            bind(box, f.name);
        else
            missing << f.box;
    }
    return missing;
}
bool RecordSource::isChanged(const QWidget *) const { return false; }

}  // namespace orvane
