// The options window: pages, the twelve flags between the store and the
// boxes, what "ok" applies to the main window and the active sheet, and the
// file choosers.
#include "options/optionswindow.h"

#include "app/displayflags.h"
#include "app/mainwindow.h"
#include "app/statusbar.h"
#include "fakedialogs.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace orvane;

namespace {

// Marks a key that was never written: store() skips it and setting() returns it.
const QString kAbsent = QStringLiteral("<absent>");

// Reads an options key raw and returns kAbsent when it was never written.
QString setting(const QString &key)
{
    return SettingsStore::GetSetting("option", "option", key, kAbsent);
}

void store(const QString &key, const QString &value)
{
    // Writes nothing for kAbsent, so a row can leave a key unset.
    if (value != kAbsent)
        SettingsStore::SaveSetting("option", "option", key, value);
}

// Controls of each page by object name. A page button must show exactly its own list and hide the
// others.
const QStringList kGeneral = {"Check1", "Label1", "changer", "Command2", "label12", "Label13",
                              "Command3", "Label14", "Command4", "Label15", "Check15"};
const QStringList kService = {"Check2", "Check3", "Check6", "Check4", "Check5", "Check7",
                              "Label2", "Label3", "Label6", "Label4", "Label5", "Label7"};
const QStringList kTrade = {"Check8", "Check9", "Check10", "Check11",
                            "Label8", "Label9", "Label10", "Label11"};
// The recipients' page: two labels, each with its address box.
const QStringList kMail = {"LabelMail1", "mailcommercial", "LabelMail2", "mailresponsable"};

// Image elements of the return and loan sheets, and which were asked for.
struct FakeSheets {
    // Each sheet widget owns one label: the element the options window loads the picture into or
    // hides.
    QWidget sheet0, sheet1;
    QLabel image0{&sheet0}, image1{&sheet1};
    // Sheet numbers requested through the hook, in call order, so that a test can check that no
    // sheet, or exactly one, was asked for.
    QList<int> asked;
    OptionsWindow::SheetImage hook()
    {
        return [this](int n) -> QWidget * {
            asked << n;
            // Sheets 0 and 1 answer with their label; any other number gets nullptr.
            return n == 0 ? &image0 : n == 1 ? &image1 : nullptr;
        };
    }
};

} // namespace

class OptionsWindowTest : public QObject {
    Q_OBJECT

    QWidget *child(QWidget &w, const QString &name) { return w.findChild<QWidget *>(name); }
    QCheckBox *check(QWidget &w, const QString &name) { return w.findChild<QCheckBox *>(name); }

private slots:
    void init() { test::clearSettings(); }
    void cleanup() { test::destroyAllWindows(); }

    // A freshly shown window shows only the page buttons, the line and "ok"; every page control
    // stays hidden.
    void noPageUntilOneIsPicked()
    {
        OptionsWindow window(nullptr, {});
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("options Orvane v3.00"));
        for (const QString &name : kGeneral + kService + kTrade + kMail)
            QVERIFY2(!child(window, name)->isVisible(), qPrintable(name));
        for (const char *name : {"optiongeneral", "option1", "option2", "Line1", "Command1"})
            QVERIFY2(child(window, name)->isVisible(), name);
        // The recipients' page button lies on no control of any page.
        auto *mail = window.findChild<QPushButton *>("optionmail");
        QVERIFY(mail->isVisible());
        QCOMPARE(mail->text(), QStringLiteral("E-mail"));
        QVERIFY(window.rect().contains(mail->geometry()));
        // Only direct children are checked, since the page controls sit on the window itself; none
        // may overlap the E-mail button's rectangle.
        for (QWidget *w : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w != mail)
                QVERIFY2(!w->geometry().intersects(mail->geometry()), qPrintable(w->objectName()));
        }
    }

    void pageButtonsShowOnePage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Général") << "optiongeneral" << kGeneral;
        QTest::newRow("Retour - Prêt - Gestion des Appels") << "option1" << kService;
        QTest::newRow("Location - Vente") << "option2" << kTrade;
    }

    void pageButtonsShowOnePage()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, shown);
        OptionsWindow window(nullptr, {});
        window.show();
        // Start from another page so that hiding is seen too.
        ORVANE_CLICK(window.findChild<QPushButton *>(button == "option2" ? "option1" : "option2"));
        ORVANE_CLICK(window.findChild<QPushButton *>(button));
        // The mail page is left out here; recipientsPage covers it.
        for (const QString &name : kGeneral + kService + kTrade)
            QVERIFY2(child(window, name)->isVisible() == shown.contains(name), qPrintable(name));
    }

    // A stored flag and the box state before loading give the box after.
    void storedFlagSetsItsBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // Any stored value that reads as the number 1 ticks the box, so "01" ticks too.
        QTest::newRow("1 ticks") << "1" << false << true;
        QTest::newRow("01 ticks") << "01" << false << true;
        QTest::newRow("0 clears") << "0" << true << false;
        // An unwritten key is read with the default 1 and ticks.
        QTest::newRow("absent reads as 1") << kAbsent << false << true;
        // Numbers other than 0 and 1, and values that are not numbers, leave the box as it was.
        QTest::newRow("2 leaves it cleared") << "2" << false << false;
        QTest::newRow("2 leaves it ticked") << "2" << true << true;
        QTest::newRow("not a number leaves it") << "oui" << true << true;
    }

    void storedFlagSetsItsBox()
    {
        QFETCH(QString, stored);
        QFETCH(bool, before);
        QFETCH(bool, after);
        // All twelve keys get the same value, so every box is judged by the same row.
        for (const OptionsWindow::FlagBox &f : OptionsWindow::flags())
            store(settings::key(f.flag), stored);
        OptionsWindow window(nullptr, {});
        // The boxes are preset directly before loadFlags(), which shows whether loading touches
        // them.
        for (const OptionsWindow::FlagBox &f : OptionsWindow::flags())
            check(window, f.box)->setChecked(before);
        window.loadFlags();
        for (const OptionsWindow::FlagBox &f : OptionsWindow::flags())
            QVERIFY2(check(window, f.box)->isChecked() == after, f.box);
    }

    // With every flag at an undecided value, the boxes keep their state from construction: these
    // six start ticked and the other six cleared.
    void firstStatesWhereNoFlagDecides()
    {
        for (const OptionsWindow::FlagBox &f : OptionsWindow::flags())
            store(settings::key(f.flag), "7");
        OptionsWindow window(nullptr, {});
        window.loadFlags();
        const QStringList ticked = {"Check5", "Check7", "Check8", "Check9", "Check10", "Check11"};
        for (const OptionsWindow::FlagBox &f : OptionsWindow::flags())
            QVERIFY2(check(window, f.box)->isChecked() == ticked.contains(f.box), f.box);
    }

    // Each flag alone off, through the boxes and back: catches a box wired
    // to the wrong key in either direction.
    void flagRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        for (const OptionsWindow::FlagBox &f : OptionsWindow::flags())
            QTest::newRow(qPrintable(settings::key(f.flag))) << settings::key(f.flag);
    }

    void flagRoundTrip()
    {
        QFETCH(QString, key);
        // The key-to-box map is written out here apart from flags(), so a box wired to the wrong
        // key in flags() shows up as a mismatch.
        static const QMap<QString, QString> boxes = {
            {"optionimage", "Check1"},   {"nomfeuillepret", "Check2"},
            {"nomfeuilleretour", "Check3"}, {"affichepret", "Check4"},
            {"afficheretour", "Check5"}, {"nomappels", "Check6"},
            {"afficheappels", "Check7"}, {"nomfeuillelocation", "Check8"},
            {"nomfeuillevente", "Check9"}, {"nomlocation", "Check10"},
            {"nomvente", "Check11"},     {"status", "Check15"},
        };
        for (const QString &k : boxes.keys())
            store(k, k == key ? "0" : "1");
        test::FakeDialogs dialogs;
        OptionsWindow window(nullptr, {});
        window.loadFlags();
        for (const QString &k : boxes.keys())
            QVERIFY2(check(window, boxes[k])->isChecked() == (k != key), qPrintable(k));

        // Flip it on screen and store.
        window.show();
        ORVANE_CLICK(window.findChild<QPushButton *>("optiongeneral"));
        // Now the reverse: only the tested box is ticked, so "ok" must store 1 for it and 0 for
        // the eleven others.
        check(window, boxes[key])->setChecked(true);
        for (const QString &k : boxes.keys())
            if (k != key)
                check(window, boxes[k])->setChecked(false);
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
        QVERIFY(!window.isVisible());
        for (const QString &k : boxes.keys())
            QCOMPARE(setting(k), k == key ? QStringLiteral("1") : QStringLiteral("0"));
        // No dialog appears: with empty recipient boxes, "ok" refuses nothing.
        QVERIFY(dialogs.shown().isEmpty());
    }

    void okAppliesToTheMainWindow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("control");
        // Each box is paired with the main-window control it shows or hides.
        QTest::newRow("Prêt") << "Check4" << "Command2";
        QTest::newRow("Retour") << "Check5" << "Command3";
        QTest::newRow("Appels") << "Check7" << "Gestionappels";
        QTest::newRow("Location") << "Check10" << "location";
        QTest::newRow("Vente") << "Check11" << "vente";
        QTest::newRow("status bar") << "Check15" << "StatusBar1";
    }

    void okAppliesToTheMainWindow()
    {
        QFETCH(QString, box);
        QFETCH(QString, control);
        MainWindow main;
        main.show();
        QWidget *target = main.findChild<QWidget *>(control);
        QVERIFY(target && target->isVisible());
        // The hook passes the flags to applyDisplayFlags on a real main window.
        OptionsWindow window([&main](const settings::FlagOf &flagOf) { applyDisplayFlags(main, flagOf); }, {});
        window.loadFlags();
        // Off, on, off: the last off shows that a shown control is hidden again, not only that it
        // differs from its first state.
        for (bool ticked : {false, true, false}) {
            window.show();
            check(window, box)->setChecked(ticked);
            ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
            QCOMPARE(target->isVisible(), ticked);
        }
    }

    void okAppliesTheImageFlag_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("sheet");     // -1: no image touched
        QTest::addColumn<bool>("loaded");   // picture loaded into the element
        QTest::addColumn<bool>("hidden");   // element hidden
        // Only pages 0 (return) and 1 (loan) touch an image: ticked loads the stored picture, and
        // cleared hides the element.
        QTest::newRow("return sheet, ticked") << "0" << true << 0 << true << false;
        QTest::newRow("loan sheet, ticked") << "1" << true << 1 << true << false;
        QTest::newRow("return sheet, cleared") << "0" << false << 0 << false << true;
        QTest::newRow("loan sheet, cleared") << "1" << false << 1 << false << true;
        // A missing or non-numeric page setting is taken as 0, the return sheet.
        QTest::newRow("no page stored counts as 0") << kAbsent << true << 0 << true << false;
        QTest::newRow("page not a number counts as 0") << "x" << false << 0 << false << true;
        // Pages 2 to 4 never call the hook, so no sheet is created or changed.
        QTest::newRow("calls sheet") << "2" << true << -1 << false << false;
        QTest::newRow("rental sheet") << "3" << false << -1 << false << false;
        QTest::newRow("sale sheet") << "4" << true << -1 << false << false;
    }

    void okAppliesTheImageFlag()
    {
        QFETCH(QString, page);
        QFETCH(bool, ticked);
        QFETCH(int, sheet);
        QFETCH(bool, loaded);
        QFETCH(bool, hidden);
        QTemporaryDir dir;
        // The temporary folder holds the picture file while the test runs.
        const QString picture = dir.filePath("fond.jpg");
        // A real 8x8 JPEG, so that loading can succeed and leave a non-null pixmap.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(picture, "JPG"));
        store("cheminimage", picture);
        if (page != kAbsent)
            SettingsStore::SaveSetting("pageencours", "pgcours", "page", page);

        FakeSheets sheets;
        OptionsWindow window(nullptr, sheets.hook());
        window.show();
        check(window, "Check1")->setChecked(ticked);
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
        QVERIFY(!window.isVisible());
        // The hook is called once, for the active sheet only, or not at all.
        QCOMPARE(sheets.asked, sheet < 0 ? QList<int>{} : QList<int>{sheet});
        for (int n : {0, 1}) {
            QLabel &image = n == 0 ? sheets.image0 : sheets.image1;
            // The other sheet's element must stay untouched: no pixmap and not hidden.
            QCOMPARE(!image.pixmap().isNull(), loaded && n == sheet);
            QCOMPARE(image.isHidden(), hidden && n == sheet);
        }
    }

    void okSurvivesAMissingPicture()
    {
        // The loan sheet (1) is active, and the stored picture path points to no file.
        SettingsStore::SaveSetting("pageencours", "pgcours", "page", "1");
        store("cheminimage", "/nonexistent/fond.jpg");
        FakeSheets sheets;
        // Hidden beforehand, to check that a failed load neither shows the element nor stops "ok".
        sheets.image1.hide();
        OptionsWindow window(nullptr, sheets.hook());
        window.show();
        check(window, "Check1")->setChecked(true);
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
        QVERIFY(!window.isVisible());
        QVERIFY(sheets.image1.pixmap().isNull());
        QVERIFY(sheets.image1.isHidden()); // loading never shows the element
        // The flag is stored even though the picture could not be loaded.
        QCOMPARE(setting("optionimage"), QStringLiteral("1"));
    }

    // The recipients' page: its own button shows it alone; "ok" stores
    // addresses and refuses what does not look like one, storing nothing.
    void recipientsPage_data()
    {
        QTest::addColumn<QString>("commercial");
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("refused");   // message; empty: accepted
        const QString badCommercial =
            QStringLiteral("L'adresse e-mail du service commercial n'est pas valide");
        const QString badManager =
            QStringLiteral("L'adresse e-mail du responsable des appels n'est pas valide");
        QTest::newRow("two addresses") << "ventes@exemple.fr" << "chef.sav@atelier-son.fr" << "";
        QTest::newRow("none: the mail program asks") << "" << "" << "";
        // A domain with an accented letter is accepted.
        QTest::newRow("accented domain") << QStringLiteral("sav@café.fr") << "" << "";
        QTest::newRow("a bare word") << "commercial" << "chef@exemple.fr" << badCommercial;
        QTest::newRow("no domain") << "ventes@exemple.fr" << "chef@" << badManager;
        // Two addresses in one box, a blank inside, or a query part are each refused: a box must
        // hold one plain address.
        QTest::newRow("two in one box") << "a@b.fr, c@d.fr" << "" << badCommercial;
        QTest::newRow("a blank inside") << "" << "chef sav@exemple.fr" << badManager;
        QTest::newRow("query smuggled") << "a@b.fr?cc=x@y.fr" << "" << badCommercial;
    }

    void recipientsPage()
    {
        QFETCH(QString, commercial);
        QFETCH(QString, manager);
        QFETCH(QString, refused);
        // An earlier commercial address, to see that loadFlags() fills the box and that a refusal
        // keeps the stored value.
        store("mailcommercial", "ancien@exemple.fr");
        // The dialogs are recorded instead of shown, so a refusal can be checked by its text.
        test::FakeDialogs dialogs;
        OptionsWindow window(nullptr, {});
        window.loadFlags();
        window.show();
        ORVANE_CLICK(window.findChild<QPushButton *>("optionmail"));
        for (const QString &name : kGeneral + kService + kTrade)
            QVERIFY2(!child(window, name)->isVisible(), qPrintable(name));
        auto *commercialBox = window.findChild<QLineEdit *>("mailcommercial");
        auto *managerBox = window.findChild<QLineEdit *>("mailresponsable");
        QCOMPARE(commercialBox->text(), QStringLiteral("ancien@exemple.fr"));
        QCOMPARE(window.findChild<QLabel *>("LabelMail1")->buddy(), commercialBox);
        // Cleared before typing, so that the box holds only the row's text.
        commercialBox->clear();
        ORVANE_TYPE(commercialBox, commercial);
        ORVANE_TYPE(managerBox, manager);
        // The image flag is cleared, so a stored "0" appears only when "ok" goes through.
        check(window, "Check1")->setChecked(false);
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));

        if (refused.isEmpty()) {
            QVERIFY(dialogs.shown().isEmpty());
            QVERIFY(!window.isVisible());
            QCOMPARE(setting("mailcommercial"), commercial);
            QCOMPARE(setting("mailresponsable"), manager);
            QCOMPARE(setting("optionimage"), QStringLiteral("0"));
        } else {
            QCOMPARE(dialogs.messages(), QStringList{refused});
            QVERIFY(window.isVisible());
            // A refusal stores nothing at all: the old commercial address stays, and neither the
            // manager address nor the image flag is written.
            QCOMPARE(setting("mailcommercial"), QStringLiteral("ancien@exemple.fr"));
            QCOMPARE(setting("mailresponsable"), kAbsent);
            QCOMPARE(setting("optionimage"), kAbsent);
            QCOMPARE(commercialBox->text(), commercial); // the typing stays
        }

        // Another page hides the recipients.
        window.show();
        // The window is shown again above because a successful "ok" hid it; a page button must
        // then hide the recipients.
        ORVANE_CLICK(window.findChild<QPushButton *>("optiongeneral"));
        for (const QString &name : kMail)
            QVERIFY2(!child(window, name)->isVisible(), qPrintable(name));
    }

    void fileChoosers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");    // empty: cancel
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<int>("preselected");
        // The file the dialog starts on, in its folder: the one it replaces.
        QTest::addColumn<QString>("opensOn");

        // Filter lists as the dialog shows them. The preselected index is 1, the JPEG filter, for
        // pictures and 2, the named database file, for the bases.
        const QStringList pictures = {"Tous les fichiers (*.*)", "Fichiers jpg(*.jpg)",
                                      "Fichiers Bitmap (*.bmp)"};
        const QStringList service = {"Tous les fichiers (*.*)", "fichiers Access(*.mdb)",
                                     "Base Orvane v3.00(orvane2001v3.mdb)"};
        const QStringList trade = {"Tous les fichiers (*.*)", "fichiers Access(*.mdb)",
                                   "Base Orvane B v3.00(orvane2001v3b.mdb)"};
        // The file the picture dialog starts on when no picture is stored.
        const QString chooserDefault = paths::pictureChooser();

        // A chosen file is stored exactly as returned, blanks and accents included.
        QTest::newRow("picture chosen") << "changer" << "/img/é t.bmp" << kAbsent
                                        << "cheminimage" << "/img/é t.bmp" << pictures << 1
                                        << chooserDefault;
        // Cancelling with no picture stored still stores the file the chooser started on.
        QTest::newRow("picture cancelled, none stored")
            << "changer" << "" << kAbsent << "cheminimage" << chooserDefault << pictures << 1
            << chooserDefault;
        QTest::newRow("picture cancelled, one stored")
            << "changer" << "" << "/a.jpg" << "cheminimage" << "/a.jpg" << pictures << 1
            << "/a.jpg";
        QTest::newRow("service base chosen") << "Command3" << "/b/s.mdb" << kAbsent
                                             << "cheminbase" << "/b/s.mdb" << service << 2
                                             << paths::serviceDatabase();
        QTest::newRow("service base cancelled") << "Command3" << "" << "/old/o.mdb"
                                                << "cheminbase" << "/old/o.mdb" << service << 2
                                                << "/old/o.mdb";
        // Cancelling a database choice with none stored leaves the key unwritten, unlike the
        // picture chooser.
        QTest::newRow("service base cancelled, none stored")
            << "Command3" << "" << kAbsent << "cheminbase" << kAbsent << service << 2
            << paths::serviceDatabase();
        // An empty stored database path is treated like none for the dialog's starting file, and
        // the empty value stays stored.
        QTest::newRow("service base stored empty") << "Command3" << "" << "" << "cheminbase" << ""
                                                   << service << 2 << paths::serviceDatabase();
        // The trade chooser opens on the file currently stored under its key.
        QTest::newRow("trade base chosen") << "Command4" << "/b/t.mdb" << "/old/o.mdb"
                                           << "cheminbaseb" << "/b/t.mdb" << trade << 2
                                           << "/old/o.mdb";
        QTest::newRow("trade base cancelled")
            << "Command4" << "" << kAbsent << "cheminbaseb" << kAbsent << trade << 2
            << paths::tradeDatabase();
    }

    void fileChoosers()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        QFETCH(QString, before);
        QFETCH(QString, key);
        QFETCH(QString, after);
        QFETCH(QStringList, filters);
        QFETCH(int, preselected);
        QFETCH(QString, opensOn);
        store(key, before);
        test::FakeDialogs dialogs;
        if (answer.isEmpty())
            dialogs.cancelOpenFile();
        else
            dialogs.answerOpenFile(answer);

        OptionsWindow window(nullptr, {});
        window.show();
        ORVANE_CLICK(window.findChild<QPushButton *>("optiongeneral"));
        ORVANE_CLICK(window.findChild<QPushButton *>(button));
        // Exactly one open-file dialog per click; its filter list, preselected filter and starting
        // file are compared next.
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().kind, test::FakeDialogs::Kind::OpenFile);
        QCOMPARE(dialogs.shown().first().filters, filters);
        QCOMPARE(dialogs.shown().first().selectedFilter, preselected);
        QCOMPARE(dialogs.shown().first().selectedFile, opensOn);
        QCOMPARE(setting(key), after);
        QVERIFY(window.isVisible()); // a choice does not close the window
    }
};

QTEST_MAIN(OptionsWindowTest)
#include "optionswindow_test.moc"
