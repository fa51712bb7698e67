// The main window's buttons and menu items reach the commands, the options
// and the maintenance lookup.
#include "app/installcommands.h"

#include "app/mainwindow.h"
#include "data/recordsource.h"
#include "fakedialogs.h"
#include "options/passwordwindow.h"
#include "settings/settingsstore.h"
#include "sheets/maintenance.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace orvane;

// Each test starts from cleared settings with both fixture paths and the active page "1" stored.
// It then builds and shows a fresh main window, and cleanup destroys every window, so no sheet or
// dialog carries over between tests or rows.
class InstallCommandsTest : public QObject {
    Q_OBJECT

    MainWindow *main = nullptr;
    SheetRegistry *registry = nullptr;
    // The two fixture databases are stored below as the options "cheminbase" and "cheminbaseb".
    // The loan sheet is also pointed at the first one directly.
    const QString service = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/orvane2001v3.mdb");
    const QString trade = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/orvane2001v3b.mdb");

private slots:
    void init()
    {
        test::clearSettings();
        SettingsStore::SaveSetting("option", "option", "cheminbase", service);
        SettingsStore::SaveSetting("option", "option", "cheminbaseb", trade);
        // The active page is written before the window is created; the toolbar test expects the
        // commands to land on sheet 1.
        SettingsStore::SaveSetting("pageencours", "pgcours", "page", "1");
        main = MainWindow::create();
        main->show();
        registry = SheetRegistry::of(main);
        // Points sheet 1's record source at the service fixture without opening the sheet through
        // its toolbar button.
        registry->sheet(1)->recordSource().setDatabaseName(service);
    }
    void cleanup() { test::destroyAllWindows(); }

    // The commands run one after another on the same sheet, so each step starts from the state the
    // previous one left. Queued answers are consumed in order, and allAnswersUsed at the end
    // proves each was asked for.
    void toolbarReachesTheActiveSheet()
    {
        test::FakeDialogs dialogs;
        SheetWindow *loan = registry->sheet(1);
        ORVANE_CLICK(main->toolButton("Command4")); // "Voir"
        QVERIFY(loan->recordSource().hasCurrentRecord());
        QVERIFY(loan->boxText("numaccordS2") == QStringLiteral("P01-011"));
        ORVANE_CLICK(main->toolButton("Command1")); // "Nouveau"
        QVERIFY(loan->recordSource().isAddingNew());
        ORVANE_CLICK(main->toolButton("Command4"));
        // Queued before the click so the search prompt receives "personne"; no client in the
        // fixture matches, hence the record count of 0.
        dialogs.answerInput(QStringLiteral("personne"));
        ORVANE_CLICK(main->toolButton("Command7")); // "Rechercher"
        QCOMPARE(loan->recordSource().Recordset().recordCount(), 0);
        ORVANE_CLICK(main->toolButton("Command8")); // "En Cours"
        QVERIFY(loan->recordSource().isOpen());
        ORVANE_CLICK(main->toolButton("Command6")); // "Enregistrer": no record
        // Queued only after the save click, so the No goes to the delete question that follows.
        dialogs.answerQuestion(false);
        ORVANE_CLICK(main->toolButton("Command5")); // "Effacer", answered No
        ORVANE_CLICK(main->toolButton("mail"));     // "@"
        QCOMPARE(dialogs.urls().size(), 1);
        QVERIFY(dialogs.urls().first().toString().startsWith("mailto:?subject=Pr"));
        // Queues a cancel for the print dialog that the "Imprimer" menu item opens.
        dialogs.cancelPrinter();
        main->menuAction("Imprimer")->trigger();
        // Across the whole sequence exactly one message is shown, and it is this one.
        QCOMPARE(dialogs.messages(),
                 QStringList{QStringLiteral("erreur dans l'enregistrement des données")});
        QVERIFY(dialogs.allAnswersUsed());
        // The commands worked on the loan sheet without ever displaying it.
        QVERIFY(!loan->isSheetShown());
    }

    // The option menu item must open the password window "optionpassorv" rather than the options
    // themselves.
    void optionMenuAsksForThePassword()
    {
        test::FakeDialogs dialogs;
        ORVANE_TRIGGER(main->menuAction("option"));
        auto *password = main->findChild<PasswordWindow *>("optionpassorv");
        QVERIFY(password && password->isVisible());
    }

    // Each row names a sheet, the button on it that starts the lookup, and the two boxes the
    // lookup reads. The return sheet's button is "maintenanceretour", while the loan sheet's is
    // "Command1".
    void maintenanceButtonsLookUp_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("serialBox");
        QTest::addColumn<QString>("equipmentBox");
        QTest::newRow("loan") << 1 << "Command1" << "numseriepretS" << "materielS2";
        QTest::newRow("return") << 0 << "maintenanceretour" << "numserieretourS" << "materielS1";
    }

    void maintenanceButtonsLookUp()
    {
        QFETCH(int, sheet);
        QFETCH(QString, button);
        QFETCH(QString, serialBox);
        QFETCH(QString, equipmentBox);
        test::FakeDialogs dialogs;
        SheetWindow *s = registry->sheet(sheet);
        s->showSheet();
        // A box may be a single-line or a multi-line editor depending on the sheet; any other
        // widget fails the row with the box's name.
        for (const auto &[box, value] : {std::pair{serialBox, QStringLiteral("PX5-A01-1062")},
                                         std::pair{equipmentBox, QStringLiteral("PC caisse")}}) {
            QWidget *w = s->control(box);
            if (auto *line = qobject_cast<QLineEdit *>(w))
                line->setText(value);
            else if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
                multi->setPlainText(value);
            else
                QFAIL(qPrintable(box));
        }
        ORVANE_CLICK(qobject_cast<QPushButton *>(s->control(button)));
        MaintenanceWindow *lookup = maintenanceWindow(main);
        // No dialog may appear before the lookup opens; if one does, its messages joined by '|'
        // become the failure text.
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.messages().join('|')));
        QVERIFY(lookup->isVisible());
        // For serial PX5-A01-1062 the lookup must show the typed equipment name and "O" in its
        // "ouinonmaint" box.
        QCOMPARE(lookup->findChild<QLineEdit *>("materielmaint")->text(), QStringLiteral("PC caisse"));
        QCOMPARE(lookup->findChild<QLineEdit *>("ouinonmaint")->text(), QStringLiteral("O"));
    }
};

QTEST_MAIN(InstallCommandsTest)
#include "installcommands_test.moc"
