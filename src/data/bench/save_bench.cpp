// How long "Enregistrer" makes the user wait on a 100,000-row table, with
// this desk alone on the file and while another desk runs "Voir" over and
// over on the same file.
//
// Both desks are the application's own return sheet (its window, bound
// boxes and record source) driven through the toolbar's record commands,
// without a screen. "Voir" re-runs the sheet's whole-table selection and
// shows the first record; a save changes one box of the current record and
// writes it, as the user's "Enregistrer" does.
//
// The other desk is this program again, started with --other-desk FILE. It
// runs "Voir" until a line (or the end) arrives on its standard input; it
// says "looping" on its standard output once its first "Voir" is done, "v"
// after each further one, and at the end its tally. The saves with the
// other desk start only after "looping" and go on until there were at least
// --saves of them and the other desk made at least --voirs "Voir" (a save
// takes far less than a "Voir", so the saves fall on every part of it).
// The saves alone are timed before and again after those with the other
// desk, so that a drift of the machine shows.
//
// The database comes from orvane-mkdb --rows N, made once and kept in the
// build folder; each run works on a copy of it in the temporary folder
// (TMPDIR: a tmpfs such as /dev/shm takes the disk's syncs out of the
// figures and leaves the waits on the other desk).
//
//   orvane_save_bench [--saves 200] [--voirs 5] [--rows 100000]
#include "commands/recordcommands.h"
#include "data/recordsource.h"
#include "platform/dialogs.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "sheets/sheetfacts.h"
#include "sheets/sheetwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace orvane;

namespace {

using Clock = std::chrono::steady_clock;

// The box each save changes: who received the returned equipment.
const QString kEditedBox = QStringLiteral("parquiS1");

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Answers every question with its last (cancelling) answer and keeps the
// messages: a message is a failed "Voir" or save.
class CountingDialogs : public Dialogs {
public:
    void message(QWidget *, const QString &text, const QString &) override { note(text); }
    bool question(QWidget *, const QString &text, const QString &) override
    {
        note(text);
        return false;
    }
    int choose(QWidget *, const QString &text, const QStringList &buttons,
               const QString &) override
    {
        note(text);
        return static_cast<int>(buttons.size()) - 1;
    }
    QString input(QWidget *, const QString &text, const QString &, const QString &) override
    {
        note(text);
        return QString();
    }
    bool openFile(QWidget *, const QString &, const QStringList &, int, const QString &,
                  QString *) override
    {
        return false;
    }
    bool choosePrinter(QWidget *, QPrinter *) override { return false; }
    bool openUrl(const QUrl &) override { return false; }

    int count() const { return count_; }
    QString first() const { return first_; }

private:
    void note(const QString &text)
    {
        if (count_++ == 0)
            first_ = text;
    }
    int count_ = 0;
    QString first_;
};

// One desk with its return sheet open on `file`; its settings live in a
// folder of its own, so the user's are never read or changed.
class BenchDesk {
public:
    explicit BenchDesk(const QString &file) : sheet_(*sheetFacts(sheet::Return))
    {
        SettingsStore::setFolder(settingsDir_.path());
        settings::setActiveSheet(sheet::Return);
        Dialogs::setInstance(&dialogs_);
        sheet_.recordSource().setDatabaseName(file);
        commands_ = std::make_unique<RecordCommands>(
            [this](int n) {
                return n == sheet::Return ? SheetHandle{&sheet_, &sheet_.recordSource()}
                                          : SheetHandle{};
            },
            &sheet_);
        box_ = qobject_cast<QLineEdit *>(sheet_.control(kEditedBox));
    }
    ~BenchDesk() { Dialogs::setInstance(nullptr); }

    bool ready() const { return box_ != nullptr; }

    // "Voir"; false when it was refused (a message was shown).
    bool voir()
    {
        const int before = dialogs_.count();
        commands_->viewAll();
        return dialogs_.count() == before && sheet_.recordSource().hasCurrentRecord();
    }

    // Types `text` into the box, then "Enregistrer"; false when refused.
    bool save(const QString &text)
    {
        box_->setText(text);
        const int before = dialogs_.count();
        commands_->save();
        return dialogs_.count() == before;
    }

    int recordCount() { return sheet_.recordSource().Recordset().recordCount(); }
    QString firstMessage() const { return dialogs_.first(); }

private:
    QTemporaryDir settingsDir_;
    CountingDialogs dialogs_;
    SheetWindow sheet_;
    std::unique_ptr<RecordCommands> commands_;
    QLineEdit *box_ = nullptr;
};

// The other desk: "Voir" until told to stop on standard input. Its tally
// counts the "Voir" made after it said "looping" (the last one may end just
// after the stop), with their time, and the time of its first "Voir".
int runOtherDesk(const QString &file)
{
    BenchDesk desk(file);
    const auto first = Clock::now();
    if (!desk.ready() || !desk.voir()) {
        std::fprintf(stderr, "other desk: \"Voir\" failed: %s\n", qPrintable(desk.firstMessage()));
        return 1;
    }
    const double firstMs = msSince(first);
    std::printf("looping\n");
    std::fflush(stdout);
    long loops = 0, failed = 0;
    const auto start = Clock::now();
    for (;;) {
        if (desk.voir())
            ++loops;
        else
            ++failed;
        std::printf("v\n");
        std::fflush(stdout);
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 0) != 0)
            break;   // a line, the end of the input, or an error: stop
    }
    std::printf("%ld %ld %.0f %.0f\n", loops, failed, msSince(start), firstMs);
    std::fflush(stdout);
    if (failed)
        std::fprintf(stderr, "other desk: %ld \"Voir\" refused, first: %s\n", failed,
                     qPrintable(desk.firstMessage()));
    return 0;
}

// The cached database of `rows` records per table, made when missing.
std::optional<QString> cachedDatabase(int rows)
{
    const QString dir = QStringLiteral(SAVE_BENCH_DIR);
    const QString service = dir + QStringLiteral("/save-bench-%1.mdb").arg(rows);
    if (QFile::exists(service))
        return service;
    std::fprintf(stderr, "Making %s (once)...\n", qPrintable(service));
    // Made under other names, then renamed: an interrupted run leaves no
    // half-made file in the cache.
    const QString part = service + QStringLiteral(".part");
    const QString trade = dir + QStringLiteral("/save-bench-%1-trade.mdb.part").arg(rows);
    QFile::remove(part);
    QFile::remove(trade);
    QProcess mkdb;
    mkdb.setProcessChannelMode(QProcess::ForwardedChannels);
    mkdb.start(QStringLiteral(MKDB_TOOL),
               {QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--service"), part,
                QStringLiteral("--trade"), trade});
    const bool ok = mkdb.waitForFinished(-1) && mkdb.exitStatus() == QProcess::NormalExit
                    && mkdb.exitCode() == 0;
    QFile::remove(trade);
    if (!ok || !QFile::rename(part, service)) {
        QFile::remove(part);
        std::fprintf(stderr, "orvane-mkdb failed\n");
        return std::nullopt;
    }
    return service;
}

struct Figures {
    std::vector<double> ms;
    int failed = 0;
};

// At least `count` saves of the current record, each timed, and more while
// `goOn` says so (asked between saves).
Figures timeSaves(BenchDesk &desk, int count, int &serial,
                  const std::function<bool()> &goOn = {})
{
    Figures f;
    f.ms.reserve(count);
    for (int i = 0; i < count || (goOn && goOn()); ++i) {
        const QString text = QStringLiteral("banc %1").arg(++serial);
        const auto start = Clock::now();
        const bool ok = desk.save(text);
        f.ms.push_back(msSince(start));
        if (!ok)
            ++f.failed;
    }
    std::sort(f.ms.begin(), f.ms.end());
    return f;
}

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double> &sorted, double p)
{
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void printRow(const char *label, const Figures &f)
{
    std::printf("%-22s %5zu %8.2f %8.2f %8.2f %8.2f %7d\n", label, f.ms.size(),
                percentile(f.ms, 50), percentile(f.ms, 95), percentile(f.ms, 99), f.ms.back(),
                f.failed);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption saves(QStringLiteral("saves"), QStringLiteral("Timed saves per run."),
                                   QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Records in the table."),
                                  QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption other(QStringLiteral("other-desk"),
                                   QStringLiteral("Internal: be the desk running \"Voir\"."),
                                   QStringLiteral("FILE"));
    parser.addHelpOption();
    const QCommandLineOption voirs(QStringLiteral("voirs"),
                                   QStringLiteral("Least \"Voir\" the other desk makes while this "
                                                  "desk saves."),
                                   QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({saves, voirs, rows, other});
    parser.process(app);
    if (parser.isSet(other))
        return runOtherDesk(parser.value(other));

    bool ok = false;
    const int saveCount = parser.value(saves).toInt(&ok);
    const int rowCount = ok ? parser.value(rows).toInt(&ok) : 0;
    const int voirCount = ok ? parser.value(voirs).toInt(&ok) : 0;
    if (!ok || saveCount < 1 || rowCount < 1 || voirCount < 0) {
        std::fprintf(stderr, "--saves and --rows take a positive number, --voirs a whole number\n");
        return 2;
    }
    const std::optional<QString> cached = cachedDatabase(rowCount);
    if (!cached)
        return 1;
    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("service.mdb"));
    if (!work.isValid() || !QFile::copy(*cached, file)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(*cached));
        return 1;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    BenchDesk desk(file);
    const auto voirStart = Clock::now();
    if (!desk.ready() || !desk.voir()) {
        std::fprintf(stderr, "\"Voir\" failed: %s\n", qPrintable(desk.firstMessage()));
        return 1;
    }
    const double firstVoir = msSince(voirStart);
    std::printf("Table orvane2001: %d records; this desk's first \"Voir\": %.0f ms\n",
                desk.recordCount(), firstVoir);

    int serial = 0;
    timeSaves(desk, 10, serial);   // warm-up, not counted
    const Figures alone = timeSaves(desk, saveCount, serial);

    QProcess otherDesk;
    otherDesk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    otherDesk.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--other-desk"), file});
    const auto readLine = [&otherDesk]() -> QByteArray {
        while (!otherDesk.canReadLine())
            if (!otherDesk.waitForReadyRead(-1))
                return QByteArray();
        return otherDesk.readLine().trimmed();
    };
    if (!otherDesk.waitForStarted(-1) || readLine() != "looping") {
        std::fprintf(stderr, "the other desk did not start looping\n");
        return 1;
    }
    const auto sharedStart = Clock::now();
    int voirsSeen = 0;
    const Figures shared = timeSaves(desk, saveCount, serial, [&] {
        while (otherDesk.canReadLine() || otherDesk.waitForReadyRead(0))
            while (otherDesk.canReadLine())
                if (otherDesk.readLine().trimmed() == "v")
                    ++voirsSeen;
        return voirsSeen < voirCount && otherDesk.state() == QProcess::Running;
    });
    const double sharedMs = msSince(sharedStart);
    otherDesk.write("stop\n");
    otherDesk.closeWriteChannel();
    QByteArray last;
    do
        last = readLine();
    while (last == "v");
    const QList<QByteArray> tally = last.split(' ');
    otherDesk.waitForFinished(-1);
    if (tally.size() != 4) {
        std::fprintf(stderr, "the other desk ended without its tally\n");
        return 1;
    }
    const long loops = tally[0].toLong();
    const long loopsFailed = tally[1].toLong();
    const double loopMs = tally[2].toDouble();
    const double otherFirstMs = tally[3].toDouble();

    const Figures after = timeSaves(desk, saveCount, serial);
    std::printf("\n\"Enregistrer\" wait (ms)  saves      p50      p95      p99      max refused\n");
    printRow("alone", alone);
    printRow("other desk on \"Voir\"", shared);
    printRow("alone again", after);
    // Against both runs alone together: a drift between them weighs less.
    std::vector<double> both = alone.ms;
    both.insert(both.end(), after.ms.begin(), after.ms.end());
    std::sort(both.begin(), both.end());
    std::printf("ratio to both alone runs     %8.2f %8.2f %8.2f %8.2f\n",
                percentile(shared.ms, 50) / percentile(both, 50),
                percentile(shared.ms, 95) / percentile(both, 95),
                percentile(shared.ms, 99) / percentile(both, 99), shared.ms.back() / both.back());
    std::printf("\nOther desk: %ld \"Voir\" completed while this desk saved for %.0f ms"
                " (%ld refused),\n%.0f ms each on average; its first \"Voir\", before the"
                " saves: %.0f ms.\n",
                loops, sharedMs, loopsFailed, loops + loopsFailed ? loopMs / (loops + loopsFailed) : 0.0,
                otherFirstMs);
    if (alone.failed || shared.failed || after.failed)
        std::printf("First refusal shown: %s\n", qPrintable(desk.firstMessage()));
    return 0;
}
