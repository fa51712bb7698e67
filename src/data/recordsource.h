#pragma once

// The record source: the non-visual link between what a window shows (its
// RecordView: the sheets' bound boxes, sheets/boundboxes.h) and one
// selection of records in one database file, with a current record.
//
// A window owns one record source (a child QObject named after it, e.g.
// "BaseR"); its bound boxes attach themselves with setView(). The record
// source shows nothing and owns no widget. Every failure throws jet::Error
// carrying the engine's code and text (or a code of the same set for the
// record source's own refusals: no open set, no current record, no path,
// the engine busy with a refresh); callers decide what the user sees.
//
// Writing what was typed:
//  1. Whenever a record becomes current (Refresh, a move, AddNew, setting
//     the Bookmark) the view is loaded with it (with nothing when no record
//     is current: an empty selection, past either end, after Delete), which
//     clears its changed marks.
//  2. Before the current record is left by a move, AddNew, setting the
//     Bookmark or Refresh, and on UpdateRecord, the view's changed fields
//     are written into the current record: an existing record is updated, a
//     new one (AddNew) is inserted. The engine converts each text to the
//     column's type; an emptied box writes NULL. A write that fails makes the
//     operation fail: nothing is written, the position does not change and
//     the view keeps its text and marks. Changes typed while no record is
//     current have nowhere to go and are not written.
//  3. No other operation writes.
//
// Several desks on one file: every read goes to the engine, which shows what
// other programs committed, so a move shows a record as it is stored now; a
// record another desk deleted since the selection was made is skipped by the
// moves. The selection itself (which records it holds) is made by Refresh.
// An existing record is written only if nobody changed it since it was
// loaded: otherwise the write fails with RecordWriteError(Conflict), or
// RecordWriteError(NoCurrentRow) when another desk deleted it, and nothing
// is written. The caller settles it with the user: overwriteStored() keeps
// what the boxes show, reloadStored() takes what is stored.
//
// Only the user-interface thread uses a record source.
//
// Refresh does its engine part on a worker thread while the windows keep
// being painted, with the busy cursor past a short delay (refreshworker.h).
// Refresh still returns only when it is done, and fails as before, with the
// engine's jet::Error thrown on this thread. While a refresh waits, every
// record source operation that needs the engine (a move, AddNew, Delete,
// UpdateRecord, setting the Bookmark, another Refresh), called by a timer or
// a queued call meanwhile, fails at once with jet::Error(Locked) and changes
// nothing. A record source destroyed while its refresh waits (with its
// window) is left alone: Refresh then fails with NoCurrentRow without
// touching it.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "data/databaseregistry.h"
#include "data/refreshworker.h"
#include "jet/jet.h"

namespace orvane {

class RecordView;

class RecordSource;

// A write of the user's typing (rule 2, UpdateRecord, Delete) that failed:
// the engine's code and text. Nothing was written; the boxes keep their
// text and marks. Other failures (no record to move to, a selection not
// understood, a read refused) are plain jet::Error.
class RecordWriteError : public jet::Error {
public:
    using jet::Error::Error;
};

// The open set of a record source, as its callers see it. Obtained from
// RecordSource::Recordset(), which fails when nothing is open. Every
// operation acts on the owning record source's current open set.
class OpenRecordset {
public:
    // Writes pending changes, then starts a new, empty record: the bound
    // boxes show it empty. It is inserted when it is next written (rule 2),
    // provided something was typed into one of its boxes: a new record whose
    // only change is its author label is dropped instead.
    void AddNew();
    // Removes the current record from its table at once; then no record is
    // current (boxes empty) until the next move. On a new record it drops
    // that record instead (nothing is written) and the record current before
    // AddNew shows again. Fails with no current record, and with
    // RecordWriteError(Conflict) when another desk changed the record since
    // it was loaded (nothing is deleted); one another desk deleted already
    // counts as deleted.
    void Delete();
    // Write pending changes, then move. MoveFirst/MoveLast fail on an empty
    // set. MoveNext from the last record (MovePrevious from the first) leaves
    // no record current; moving on in the same direction from there fails.
    // After Delete, MovePrevious gives the record before the deleted one and
    // MoveNext the one after it. From a new record, moves are made from the
    // record that was current before AddNew; where no such move can be made
    // (past the end, an empty set), a typed new record is still inserted and
    // becomes current. Any other move that cannot be made fails before
    // writing anything.
    void MoveFirst();
    void MoveLast();
    void MovePrevious();
    void MoveNext();

    // Bookmark of the record most recently inserted or updated through this
    // open set. Fails when no record was written through it.
    jet::Bookmark LastModified() const;
    // Bookmark of the current record; fails when no record is current.
    jet::Bookmark Bookmark() const;
    // Writes pending changes, then makes the record the bookmark names
    // current. Fails (writing nothing) when it names no record of the set.
    void setBookmark(jet::Bookmark bookmark);

    bool bof() const;  // before the first record (also true on an empty set)
    bool eof() const;  // after the last record (also true on an empty set)
    int recordCount() const;

private:
    friend class RecordSource;
    explicit OpenRecordset(RecordSource *owner) : owner_(owner) {}
    RecordSource *owner_;
};

// Properties keep Qt's naming (databaseName / setDatabaseName); the
// operations keep the names the rest of the application knows them by.
class RecordSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString databaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString recordSource READ recordSource WRITE setRecordSource)
public:
    explicit RecordSource(QObject *parent = nullptr);
    ~RecordSource() override;

    // DatabaseName: full path of the database file. Setting it never fails;
    // an open set stays open on the old file until the next Refresh.
    QString databaseName() const;
    void setDatabaseName(const QString &path);

    // RecordSource: the selection, a table name or a SELECT statement; takes
    // effect at the next Refresh. Starts empty; the owning window sets its
    // table name.
    QString recordSource() const;
    void setRecordSource(const QString &selection);

    // Connection type of every record source.
    static QString Connect() { return QStringLiteral("Access"); }

    // How long a refresh may wait before the busy cursor shows.
    static constexpr int kBusyCursorDelayMs = RefreshWorker::kBusyCursorDelayMs;

    // Opens a database file for every record source (see DatabaseRegistry):
    // ReadWrite, falling back to ReadOnly when the file cannot be written.
    // Called on a refresh's worker thread; change it only while no refresh
    // runs. An empty function restores jet::Database::open.
    using DatabaseOpener = DatabaseRegistry::Opener;
    static void setDatabaseOpener(DatabaseOpener opener);

    // What shows the current record (not owned; null: nothing). The sheets'
    // bound boxes attach themselves when they are created.
    void setView(RecordView *view);
    RecordView *view() const;

    // Writes the pending changes of the current record (rule 2); if that
    // fails, Refresh fails and everything stays as it was. Then closes the
    // open set, opens DatabaseName, runs the selection, makes the first
    // record current (none if the result is empty) and loads the boxes.
    // Fails when the path is empty or names no readable database, or the
    // selection is not understood or names an unknown table or field (also
    // a bound field the table lacks); a failure there leaves no open set and
    // empties the bound boxes.
    void Refresh();

    // Writes the changed boxes into the current record (rule 2). An existing
    // record stays current and is shown as stored; with nothing changed it
    // is not written but still becomes the LastModified record, so that a
    // save followed by a move to LastModified works on an untouched record.
    // A new record is inserted and the record current before AddNew becomes
    // current again; a new record with nothing typed into its boxes is not
    // stored and stays current. Fails when no record is current or the
    // write fails.
    void UpdateRecord();

    // The open set; throws jet::Error(NoCurrentRow) when nothing is open.
    OpenRecordset &Recordset();
    bool isOpen() const;

    // Whether a record (an existing one or a new one) is current.
    bool hasCurrentRecord() const;
    // Whether the current record is a new one started with AddNew.
    bool isAddingNew() const;
    // Whether leaving the current record would write it: a box (or label) of
    // an existing record changed, or a box of a new record typed into.
    bool hasPendingChanges() const;

    // After a conflict: writes the current existing record as every bound
    // box shows it, over what another desk stored; a record deleted meanwhile
    // is stored again (a new row in the same place of the set). The record
    // is then loaded as stored and becomes LastModified. Fails with no
    // current record, or with RecordWriteError when the engine refuses.
    void overwriteStored();
    // After a conflict: drops what was typed into the current existing
    // record and loads it as stored now; a record deleted meanwhile leaves no
    // record current, as after Delete. Fails with no current record.
    void reloadStored();

signals:
    // The view was loaded (a record became current, or none is).
    void recordLoaded();

private:
    friend class OpenRecordset;
    struct Impl;
    std::unique_ptr<Impl> d_;
    OpenRecordset recordset_;
};

}  // namespace orvane
