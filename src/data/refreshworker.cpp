#include "data/refreshworker.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <system_error>
#include <thread>

namespace orvane {

namespace {

// Refreshes waiting for their worker (user-interface thread only).
int refreshesWaiting = 0;

// The busy cursor, shown at most once and restored when the guard ends.
class BusyCursor {
public:
    BusyCursor() = default;
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    ~BusyCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    void show() {
        if (shown_ || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }

private:
    bool shown_ = false;
};

// Runs `work` (which must not throw) on a worker thread while this thread
// waits in a local event loop that leaves user input aside, showing the busy
// cursor once the wait passes the delay. Returns only when `work` has ended:
// the loop also ends when the application quits, and the rest of the wait
// is then spent blocked.
void runAside(const std::function<void()> &work) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    ++refreshesWaiting;
    struct Leave {
        ~Leave() { --refreshesWaiting; }
    } leave;
    BusyCursor busy;
    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &delay, [&busy] { busy.show(); });
    std::thread worker;
    try {
        worker = std::thread([&work, &loop] {
            work();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        work();  // no thread to be had: wait the old way
        return;
    }
    delay.start(RefreshWorker::kBusyCursorDelayMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Joining also hands everything the worker touched back to this thread.
    worker.join();
}

}  // namespace

void RefreshWorker::run() {
    runAside([this] { work(); });
}

void RefreshWorker::work() noexcept {
    try {
        if (!db) {
            db = DatabaseRegistry::open(opener, file, dayFirst);
            opened = true;
        }
        std::unique_ptr<jet::RecordSet> rs = db->query(selection);
        table = rs->tableName();
        info = db->table(table);
        if (!rs->empty()) {
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) rows.push_back(rs->bookmark());
        }
        if (!rows.empty()) first = db->read(table, rows.front());
    } catch (...) {
        error = std::current_exception();
    }
}

void RefreshWorker::checkEngineFree() {
    if (refreshesWaiting > 0)
        throw jet::Error(jet::ErrorCode::Locked, "the database is busy: a record source is refreshing");
}

}  // namespace orvane
