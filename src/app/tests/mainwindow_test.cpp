/*
 * Tests the main window on its own: a single instance reachable through a static accessor, the
 * toolbar's thirteen buttons with their captions, tooltips and twip positions, the three menus,
 * the status bar, the reused "A propos de" window, and the quit paths. Most tests use a window
 * made by MainWindow::create, and cleanup destroys every window. Quitting goes through a
 * replaceable quit action, so the three close paths can be counted without ending the process.
 * Only the last test lets MainWindow::quit end the event loop for real.
 */
#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/statusbar.h"
#include "fakedialogs.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTest>

using orvane::AboutWindow;
using orvane::MainWindow;

class MainWindowTest : public QObject {
    Q_OBJECT

    MainWindow *main = nullptr;

private slots:
    void init()
    {
        main = MainWindow::create();
        main->show();
        // Waiting for exposure makes the geometry and visibility checks below meaningful.
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }
    void cleanup() { orvane::test::destroyAllWindows(); }

    void oneMainWindowReachableFromEverywhere()
    {
        QCOMPARE(MainWindow::instance(), main);
        QCOMPARE(main->objectName(), QStringLiteral("parent"));
        QCOMPARE(main->windowTitle(), QStringLiteral("Orvane Pro"));
        QVERIFY(main->mdiArea());
        QCOMPARE(main->centralWidget(), main->mdiArea());
        delete main;
        // Deleting the window also clears the static instance.
        QVERIFY(!MainWindow::instance());
    }

    // The toolbar, as the user sees it from left to right.
    void toolbar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        // Positions are given in twips and converted to pixels in toolbar().
        QTest::addColumn<int>("left");   // twips
        QTest::addColumn<int>("width");  // twips
        const struct {
            const char *name, *caption, *tooltip;
            int left, width;
        } rows[] = {
            {"quitter", "Quitter", "Quitter le programme", 120, 615},
            {"Command2", "Prêt", "accès à la feuille de prêt", 960, 735},
            {"Command3", "Retour", "accès à la feuille de retour", 1680, 735},
            {"Gestionappels", "Appels", "Gestions des appels téléphoniques", 2400, 735},
            {"location", "Location", "location de matériel", 3120, 855},
            {"vente", "Vente", "Vente de matériel", 3960, 735},
            {"Command4", "Voir", "Accéder à toute la base, Cliquer ici avant chaque saisie",
             5040, 855},
            {"Command1", "Nouveau", "Nouvelle entrée", 6240, 855},
            {"Command5", "Effacer", "Supprimer l'enregistrement en cours", 7080, 855},
            {"Command6", "Enregistrer", "Enregistrer la saisie", 7920, 975},
            {"Command7", "Rechercher", "Recherche d'un client par son nom", 8880, 1095},
            {"Command8", "En Cours", "Recherche des matériels non retournés", 9960, 855},
            {"mail", "@", "Envoyer un email au service concerné", 10800, 735},
        };
        for (const auto &r : rows) {
            QTest::newRow(r.name) << QString::fromUtf8(r.name) << QString::fromUtf8(r.caption)
                                  << QString::fromUtf8(r.tooltip) << r.left << r.width;
        }
    }
    void toolbar()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        QFETCH(int, left);
        QFETCH(int, width);
        QPushButton *button = main->toolButton(name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), tooltip);
        QVERIFY(button->isVisible());
        QCOMPARE(main->toolBar()->objectName(), QStringLiteral("Toolbar1"));
        // 15 twips a pixel at 96 dpi; all buttons 495 twips high, 120 from the top.
        const double scale = QApplication::primaryScreen()->logicalDotsPerInchX() / 1440.0;
        const QRect g = button->geometry();
        QCOMPARE(g.x(), qRound(left * scale));
        QCOMPARE(g.width(), qRound(width * scale));
        QCOMPARE(g.y(), qRound(120 * scale));
        QCOMPARE(g.height(), qRound(495 * scale));
    }

    // Order on screen and in the tab chain follow the table.
    void toolbarOrder()
    {
        const QStringList names = MainWindow::toolButtonNames();
        // Thirteen names, one for each row of the table in toolbar_data.
        QCOMPARE(names.size(), 13);
        for (int i = 1; i < names.size(); ++i) {
            QPushButton *before = main->toolButton(names.at(i - 1));
            QPushButton *after = main->toolButton(names.at(i));
            QVERIFY(before->x() < after->x());
            // The tab order follows the screen order: each button's next widget in the focus chain
            // is its right-hand neighbour.
            QCOMPARE(before->nextInFocusChain(), after);
        }
        // No push buttons other than the thirteen listed sit on the toolbar.
        QCOMPARE(main->toolBar()->findChildren<QPushButton *>().size(), 13);
    }

    // Hiding a sheet button leaves the others where they are.
    void hiddenButtonKeepsPlaces()
    {
        const QRect voir = main->toolButton("Command4")->geometry();
        main->toolButton("Command2")->setVisible(false);
        main->toolButton("location")->setVisible(false);
        QVERIFY(!main->toolButton("Command2")->isVisible());
        // Buttons keep fixed places rather than closing the gap, so "Voir" does not move when
        // sheet buttons are hidden.
        QCOMPARE(main->toolButton("Command4")->geometry(), voir);
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("menuCaption");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("captions");
        // Each row gives a menu's object name, its title, and its items' object names and captions
        // in order. "option2" is the menu titled "option", and its one item is named "option".
        QTest::newRow("Fichier") << "Fichier" << "Fichier" << QStringList{"Imprimer", "quittersur"}
                                 << QStringList{"Imprimer", "Quitter"};
        QTest::newRow("option2") << "option2" << "option" << QStringList{"option"}
                                 << QStringList{"Option"};
        QTest::newRow("apropos") << "apropos" << "?" << QStringList{"commentaire"}
                                 << QStringList{"A propos de"};
    }
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QString, menuCaption);
        QFETCH(QStringList, items);
        QFETCH(QStringList, captions);
        auto *m = main->menuBar()->findChild<QMenu *>(menu);
        QVERIFY(m);
        QCOMPARE(m->title(), menuCaption);
        QVERIFY(main->menuBar()->actions().contains(m->menuAction()));
        QStringList shown;
        QStringList shownNames;
        for (QAction *a : m->actions()) {
            shown << a->text();
            shownNames << a->objectName();
        }
        QCOMPARE(shownNames, items);
        QCOMPARE(shown, captions);
        for (const QString &item : items)
            QCOMPARE(main->menuAction(item), main->findChild<QAction *>(item));
    }

    void statusBar()
    {
        auto *bar = main->findChild<orvane::StatusBar *>("StatusBar1");
        QVERIFY(bar);
        QCOMPARE(main->statusBar(), bar);
        QVERIFY(bar->isVisible());
        QStringList texts;
        for (QLabel *l : bar->findChildren<QLabel *>())
            texts << l->text();
        // The status bar's labels include the version text and the date and time panels.
        QVERIFY(texts.contains("Orvane v2.00"));
        const QDate today = QDate::currentDate();
        // Around midnight the panel may show the day before.
        QVERIFY(bar->dateText() == today.toString("dd/MM/yyyy")
                || bar->dateText() == today.addDays(-1).toString("dd/MM/yyyy"));
        QVERIFY(texts.contains(bar->dateText()));
        QVERIFY(texts.contains(bar->timeText()));
        // The time panel uses the 24-hour HH:mm form.
        QVERIFY(QTime::fromString(bar->timeText(), "HH:mm").isValid());
    }

    // The about window is made once and reused: two triggers still give one top-level "aproposv2",
    // and "ok" only hides it.
    void aboutTwiceGivesOneWindow()
    {
        QAction *about = main->menuAction("commentaire");
        ORVANE_TRIGGER(about);
        ORVANE_TRIGGER(about);
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "aproposv2")
                found << w;
        }
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first()->isVisible());
        QVERIFY(found.first()->isWindow());
        QCOMPARE(found.first()->windowTitle(), QStringLiteral("a propos"));

        // "ok" hides it; the next "A propos de" shows the same window again.
        ORVANE_CLICK(found.first()->findChild<QPushButton *>("Command1"));
        QVERIFY(!found.first()->isVisible());
        ORVANE_TRIGGER(about);
        QCOMPARE(main->aboutWindow(), found.first());
        QVERIFY(found.first()->isVisible());
    }

    void aboutWindowOpensWebAddress()
    {
        orvane::test::FakeDialogs dialogs;
        dialogs.setUrlResult(false);   // a failure is ignored
        ORVANE_TRIGGER(main->menuAction("commentaire"));
        AboutWindow *about = main->aboutWindow();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        auto *site = about->findChild<QLabel *>("Label3");
        QVERIFY(site && site->isVisible());
        // The label shows only the host of the web address.
        QCOMPARE(site->text(), AboutWindow::webAddress().host());
        QVERIFY(!about->findChild<QLabel *>("Label2")->text().isEmpty());
        QCOMPARE(about->findChild<QLabel *>("Label1")->text(), QStringLiteral("développé par"));
        // Clicking the label opens the full address through the fake URL opener. Because the
        // failing result set above is ignored, the window stays visible.
        QTest::mouseClick(site, Qt::LeftButton);
        QCOMPARE(dialogs.urls(), QList<QUrl>{AboutWindow::webAddress()});
        QVERIFY(about->isVisible());
    }

    void quitCommands_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button quitter") << "quitter";
        QTest::newRow("menu quittersur") << "quittersur";
        QTest::newRow("close button") << "close";
    }
    void quitCommands()
    {
        QFETCH(QString, how);
        orvane::test::FakeDialogs dialogs;   // nothing may be asked
        int quits = 0;
        // The quit action is replaced by a counter so that quitting does not end the test process;
        // each path must call it exactly once.
        MainWindow::setQuitAction([&quits] { ++quits; });
        // The about window is opened first, so each path must quit once even with a second
        // top-level window open.
        ORVANE_TRIGGER(main->menuAction("commentaire"));
        if (how == "quitter")
            ORVANE_CLICK(main->toolButton("quitter"));
        else if (how == "quittersur")
            ORVANE_TRIGGER(main->menuAction("quittersur"));
        else
            main->close();
        // Reset before the checks so that a failing comparison cannot leave installed a lambda
        // that captures this local counter.
        MainWindow::setQuitAction(nullptr);
        QCOMPARE(quits, 1);
        QVERIFY(dialogs.shown().isEmpty());
    }

    // Until their features are installed the other buttons do nothing.
    void featureButtonsAreInertOnTheirOwn()
    {
        orvane::test::FakeDialogs dialogs;
        // Built directly rather than through create. Every button except "quitter" is clicked,
        // then both menu items are triggered, and no dialog may appear.
        MainWindow bare;
        bare.show();
        for (const QString &name : MainWindow::toolButtonNames()) {
            if (name != "quitter")
                ORVANE_CLICK(bare.toolButton(name));
        }
        ORVANE_TRIGGER(bare.menuAction("Imprimer"));
        ORVANE_TRIGGER(bare.menuAction("option"));
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(bare.isVisible());
    }

    // Runs last: once the application was told to end, no event loop runs
    // again in this process.
    void quitEndsTheEventLoop()
    {
        // The quit is queued to run once exec starts. exec must return 0 from that quit; the
        // 5-second watchdog would end it with 99 and fail the comparison.
        QTimer::singleShot(0, main, [] { MainWindow::quit(); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });   // watchdog
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
