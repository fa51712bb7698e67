// Two desks on one database file. This desk is the logged-in application;
// the other desk is a second engine handle on the same file, writing
// between this desk's clicks. The user's answers are scripted.
#include "app/mainwindow.h"
#include "data/recordsource.h"
#include "desk.h"
#include "fakedialogs.h"
#include "sheets/sheetwindow.h"
#include "sheets/writeguard.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "jet/jet.h"

using namespace orvane;
using test::Desk;

namespace {

const QString kAgreement = QStringLiteral("numaccordS2");
const QString kIssuer = QStringLiteral("emetteurS2");       // field emetteurp
const QString kMeeting = QStringLiteral("rdzS2");           // field rdzvp
const QString kSent = QStringLiteral("dateenvoiS2");        // field dateenvoip

// The other desk: its own engine handle on the file.
class OtherDesk {
public:
    explicit OtherDesk(const QString &file)
        : db_(jet::Database::open(file.toStdString(), jet::OpenMode::ReadWrite))
    {
    }
    jet::Bookmark loan(const char *agreement)
    {
        auto rs = db_->query(std::string("SELECT * FROM tablep WHERE naccordp='") + agreement + "'");
        rs->moveFirst();
        return rs->bookmark();
    }
    void change(const char *agreement, const char *field, const char *value)
    {
        db_->update("tablep", loan(agreement), {{field, std::string(value)}});
    }
    void remove(const char *agreement) { db_->remove("tablep", loan(agreement)); }
    void add(const char *agreement)
    {
        db_->insert("tablep", {{"naccordp", std::string(agreement)}, {"nomauteurp", std::string("Karim")}});
    }

private:
    std::unique_ptr<jet::Database> db_;
};

// A loan as stored, read by a fresh handle: field -> display text ("" for
// NULL); empty when there is no such loan.
QMap<QString, QString> storedLoan(const QString &file, const char *agreement)
{
    auto db = jet::Database::open(file.toStdString(), jet::OpenMode::ReadOnly);
    auto rs = db->query(std::string("SELECT * FROM tablep WHERE naccordp='") + agreement + "'");
    QMap<QString, QString> row;
    if (rs->empty())
        return row;
    rs->moveFirst();
    for (size_t i = 0; i < rs->columns().size(); ++i) {
        const auto text = jet::displayText(rs->current()[i]);
        row.insert(QString::fromStdString(rs->columns()[i].name),
                   text ? QString::fromStdString(*text) : QString());
    }
    return row;
}

// Another desk in the middle of a write: it holds the whole file locked.
class FileHeld {
public:
    explicit FileHeld(const QString &file) : fd_(::open(QFile::encodeName(file).constData(), O_RDWR))
    {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    ~FileHeld()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// Replaces what the box shows by `text`, typed.
void type(SheetWindow *sheet, const QString &box, const QString &text)
{
    QWidget *w = sheet->control(box);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->selectAll();
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
        multi->selectAll();
    ORVANE_TYPE(w, text);
}

const QStringList kChangedAnswers = {QStringLiteral("Garder ma version"),
                                     QStringLiteral("Prendre la sienne"), QStringLiteral("Annuler")};

} // namespace

class SharedDeskTest : public QObject {
    Q_OBJECT
private slots:
    void othersSavesShow();
    void changedElsewhere_data();
    void changedElsewhere();
    void deletedElsewhere_data();
    void deletedElsewhere();
    void effacerAfterOtherDesk_data();
    void effacerAfterOtherDesk();
    void busyFileKeepsTyping();
    void refusedWriteIsReported();
    void quitWithUnsavedTyping_data();
    void quitWithUnsavedTyping();
};

// "Voir" and the moves show what the other desk saved: a new loan, a
// changed one, and no deleted one.
void SharedDeskTest::othersSavesShow()
{
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    const int before = loans->recordSource().Recordset().recordCount();

    OtherDesk other(desk.serviceFile());
    other.add("P09-100");
    other.change("P01-015", "emetteurp", "Autre poste");
    other.remove("P01-018");
    desk.move(loans, Move::Next);
    QCOMPARE(loans->boxText(kIssuer), QStringLiteral("Autre poste"));
    desk.move(loans, Move::Next);
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-021"));
    desk.click(test::kVoir);
    QCOMPARE(loans->recordSource().Recordset().recordCount(), before);   // one more, one less
    desk.move(loans, Move::Last);
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P09-100"));
    QVERIFY(dialogs.shown().isEmpty());
}

// This desk typed into a loan that the other desk changed meanwhile; its
// next move or save asks which version to keep.
void SharedDeskTest::changedElsewhere_data()
{
    QTest::addColumn<bool>("byMove");   // ">" or "Enregistrer"
    QTest::addColumn<int>("answer");
    for (bool byMove : {true, false}) {
        const char *how = byMove ? ">" : "Enregistrer";
        QTest::addRow("%s, keep mine", how) << byMove << 0;
        QTest::addRow("%s, take theirs", how) << byMove << 1;
        QTest::addRow("%s, cancel", how) << byMove << 2;
    }
}

void SharedDeskTest::changedElsewhere()
{
    QFETCH(bool, byMove);
    QFETCH(int, answer);
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-011"));
    const QString issuerBefore = loans->boxText(kIssuer);

    OtherDesk other(desk.serviceFile());
    other.change("P01-011", "emetteurp", "Autre poste");
    type(loans, kMeeting, QStringLiteral("Mardi 9h"));

    dialogs.answerChoice(answer);
    if (byMove)
        desk.move(loans, Move::Next);
    else
        desk.click(test::kEnregistrer);
    // This desk's engine must see the other desk's change to tell it from
    // its own copy; until it does, the change is written over unseen.
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().kind, test::FakeDialogs::Kind::Choice);
    QCOMPARE(dialogs.shown().first().text, writeguard::changedElsewhereMessage());
    QCOMPARE(dialogs.shown().first().buttons, kChangedAnswers);

    const auto stored = storedLoan(desk.serviceFile(), "P01-011");
    if (answer == 0) {
        // This desk's version as it showed it, typing included.
        QCOMPARE(stored["emetteurp"], issuerBefore);
        QCOMPARE(stored["rdzvp"], QStringLiteral("Mardi 9h"));
        QCOMPARE(loans->boxText(kAgreement), byMove ? QStringLiteral("P01-015") : QStringLiteral("P01-011"));
        return;
    }
    QCOMPARE(stored["emetteurp"], QStringLiteral("Autre poste"));
    QVERIFY(stored["rdzvp"] != QStringLiteral("Mardi 9h"));
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-011"));
    if (answer == 1) {
        QCOMPARE(loans->boxText(kIssuer), QStringLiteral("Autre poste"));
        QCOMPARE(loans->boxText(kMeeting), QString(stored["rdzvp"]).replace("\r\n", "\n"));
        QVERIFY(!loans->recordSource().hasPendingChanges());
        return;
    }
    // Cancelled: the typing waits, and the next try asks again.
    QCOMPARE(loans->boxText(kMeeting), QStringLiteral("Mardi 9h"));
    QVERIFY(loans->recordSource().hasPendingChanges());
    dialogs.answerChoice(0);
    desk.move(loans, Move::Next);
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(storedLoan(desk.serviceFile(), "P01-011")["rdzvp"], QStringLiteral("Mardi 9h"));
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-015"));
}

// The other desk deleted the loan this desk is typing into.
void SharedDeskTest::deletedElsewhere_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("keep mine: stored again") << 0;
    QTest::newRow("accept the deletion") << 1;
}

void SharedDeskTest::deletedElsewhere()
{
    QFETCH(int, answer);
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    desk.move(loans, Move::Next);
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-015"));
    const int before = desk.storedRows(sheet::Loan);

    OtherDesk(desk.serviceFile()).remove("P01-015");
    type(loans, kMeeting, QStringLiteral("Jeudi 14h"));
    dialogs.answerChoice(answer);
    desk.click(test::kEnregistrer);
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().text, writeguard::deletedElsewhereMessage());

    if (answer == 0) {
        QCOMPARE(desk.storedRows(sheet::Loan), before);
        QCOMPARE(storedLoan(desk.serviceFile(), "P01-015")["rdzvp"], QStringLiteral("Jeudi 14h"));
        QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-015"));
        QVERIFY(!loans->recordSource().hasPendingChanges());
    } else {
        QCOMPARE(desk.storedRows(sheet::Loan), before - 1);
        QVERIFY(!loans->recordSource().hasCurrentRecord());
        QCOMPARE(loans->boxText(kAgreement), QString());
    }
    // The moves go on over the loans that remain.
    desk.move(loans, Move::Previous);
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-011"));
}

// "Effacer" of a loan the other desk changed asks again; of a loan it
// deleted, it is simply gone.
void SharedDeskTest::effacerAfterOtherDesk_data()
{
    QTest::addColumn<QString>("other");   // "changed" or "deleted"
    QTest::addColumn<bool>("anyway");     // the answer to "delete it all the same?"
    QTest::newRow("changed, delete anyway") << "changed" << true;
    QTest::newRow("changed, keep it") << "changed" << false;
    QTest::newRow("deleted") << "deleted" << false;
}

void SharedDeskTest::effacerAfterOtherDesk()
{
    QFETCH(QString, other);
    QFETCH(bool, anyway);
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    desk.move(loans, Move::Next);
    const int before = desk.storedRows(sheet::Loan);
    if (other == "changed")
        OtherDesk(desk.serviceFile()).change("P01-015", "emetteurp", "Autre poste");
    else
        OtherDesk(desk.serviceFile()).remove("P01-015");

    dialogs.answerQuestion(true);   // "Etes-vous sûr ...?"
    if (other == "changed")
        dialogs.answerQuestion(anyway);
    desk.click(test::kEffacer);
    QVERIFY(dialogs.messages().isEmpty());
    if (other == "deleted") {
        QCOMPARE(desk.storedRows(sheet::Loan), before - 1);
        QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-011"));
        return;
    }
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(desk.storedRows(sheet::Loan), anyway ? before - 1 : before);
    QCOMPARE(loans->boxText(kAgreement), anyway ? QStringLiteral("P01-011") : QStringLiteral("P01-015"));
    if (!anyway)
        QCOMPARE(loans->boxText(kIssuer), QStringLiteral("Autre poste"));
}

// The file is held by another desk: the message says so, nothing moves and
// the typing stays until the file is free again.
void SharedDeskTest::busyFileKeepsTyping()
{
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    type(loans, kMeeting, QStringLiteral("Vendredi"));
    {
        FileHeld held(desk.serviceFile());
        QVERIFY(held.held());
        desk.move(loans, Move::Next);
        QCOMPARE(dialogs.messages(), QStringList{writeguard::busyMessage()});
        QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-011"));
        QCOMPARE(loans->boxText(kMeeting), QStringLiteral("Vendredi"));
    }
    desk.move(loans, Move::Next);
    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-015"));
    QCOMPARE(storedLoan(desk.serviceFile(), "P01-011")["rdzvp"], QStringLiteral("Vendredi"));
}

// A write the engine refuses (a date column given a text that is no date)
// says why, keeps the typing and the record, on a move and on a save.
void SharedDeskTest::refusedWriteIsReported()
{
    Desk desk(QStringLiteral("Hélène"), false, "typed");
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    type(loans, kSent, QStringLiteral("en cours"));
    desk.move(loans, Move::Next);
    desk.click(test::kEnregistrer);
    QCOMPARE(dialogs.messages().size(), 2);
    for (const QString &message : dialogs.messages()) {
        QVERIFY2(message.startsWith(QStringLiteral("Erreur dans l'enregistrement des données : "
                                                   "une valeur ne convient pas à son champ")),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("Détail : ")));
    }
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-011"));
    QCOMPARE(loans->boxText(kSent), QStringLiteral("en cours"));
    QVERIFY(loans->recordSource().hasPendingChanges());
}

// "Quitter" with typing not yet stored asks first: save, leave it, or stay.
void SharedDeskTest::quitWithUnsavedTyping_data()
{
    QTest::addColumn<QString>("fixtures");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("stored");   // the meeting stored afterwards
    QTest::newRow("save, then quit") << "plain" << 0 << true << "Lundi";
    QTest::newRow("quit without saving") << "plain" << 1 << true << "";
    QTest::newRow("stay") << "plain" << 2 << false << "";
    QTest::newRow("save refused: stay") << "typed" << 0 << false << "";
}

void SharedDeskTest::quitWithUnsavedTyping()
{
    QFETCH(QString, fixtures);
    QFETCH(int, answer);
    QFETCH(bool, quits);
    QFETCH(QString, stored);
    Desk desk(QStringLiteral("Hélène"), false, qPrintable(fixtures));
    test::FakeDialogs dialogs;
    int quitCount = 0;
    MainWindow::setQuitAction([&quitCount] { ++quitCount; });
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    const QString meetingBefore = storedLoan(desk.serviceFile(), "P01-011")["rdzvp"];
    type(loans, kMeeting, QStringLiteral("Lundi"));
    if (fixtures == "typed")
        type(loans, kSent, QStringLiteral("en cours"));

    dialogs.answerChoice(answer);
    desk.click("quitter");
    MainWindow::setQuitAction(nullptr);
    QCOMPARE(quitCount, quits ? 1 : 0);
    QCOMPARE(dialogs.shown().first().kind, test::FakeDialogs::Kind::Choice);
    QVERIFY(dialogs.shown().first().text.contains(QStringLiteral("Pret")));
    QCOMPARE(dialogs.shown().size(), fixtures == "typed" ? 2 : 1);
    QCOMPARE(storedLoan(desk.serviceFile(), "P01-011")["rdzvp"],
             stored.isEmpty() ? meetingBefore : stored);
    if (!quits)
        QCOMPARE(loans->boxText(kMeeting), QStringLiteral("Lundi"));
}

QTEST_MAIN(SharedDeskTest)
#include "shareddesk_test.moc"
