// Qt's own texts are French: the delete question answers "Oui" or "Non".
#include "app/mainwindow.h"
#include "desk.h"
#include "data/recordsource.h"
#include "platform/paths.h"
#include "platform/translations.h"
#include "settings/settings.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace orvane;

class FrenchTextsTest : public QObject {
    Q_OBJECT
private slots:
    // Every test needs Qt's texts in French, so the whole case fails when they cannot be
    // installed.
    void initTestCase() { QVERIFY(installFrenchQtTexts()); }

    // The printer dialog "Imprimer" shows speaks French too.
    void printerDialog()
    {
        MainWindow *main = test::logIn();
        QVERIFY(main);
        QStringList buttons;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        // The timer polls every 10 ms for the print dialog, because the check has to run while the
        // menu item's dialog is open.
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                // After more than 1000 ticks, about ten seconds, polling stops so a dialog that
                // never appears cannot hang the test; the checks below then fail.
                if (++ticks > 1000)
                    timer.stop();
                return;
            }
            timer.stop();
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                buttons << b->text().remove(QLatin1Char('&'));
            // Rejecting closes the dialog without printing.
            dialog->reject();
        });
        timer.start();
        ORVANE_TRIGGER(main->menuAction("Imprimer"));
        QVERIFY2(buttons.contains(QStringLiteral("Imprimer")), qPrintable(buttons.join('|')));
        QVERIFY2(buttons.contains(QStringLiteral("Annuler")), qPrintable(buttons.join('|')));
    }
    // Runs after each test, so every test logs in to a fresh main window.
    void cleanup() { test::destroyAllWindows(); }

    // "Effacer" on a loan asks through Qt's own message box; its buttons
    // read "Oui" and "Non", and "Non" keeps the record.
    void deleteQuestionAnswersOuiOrNon()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::exists(test::useFixtureDatabases(dir)));
        QVERIFY(QFile::exists(settings::tradePath()));
        // A picture path is stored so opening the loan sheet does not raise the no-picture message
        // box, which no timer here would answer.
        settings::setPicturePath(paths::pictureOk());

        MainWindow *main = test::logIn();
        QVERIFY(main);
        ORVANE_CLICK(main->toolButton("Command2")); // "Prêt"
        ORVANE_CLICK(main->toolButton("Command4")); // "Voir"
        // The sheet is taken without asking the registry to create it, so a null here means "Prêt"
        // did not open it.
        SheetWindow *loan = SheetRegistry::of(main)->existing(1);
        QVERIFY(loan && loan->recordSource().hasCurrentRecord());
        // The count before deleting is kept to prove that answering "Non" removed nothing.
        const int before = loan->recordSource().Recordset().recordCount();

        QStringList buttons;
        bool answered = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (++ticks > 1000) // nothing came: stop waiting
                    timer.stop();
                return;
            }
            timer.stop();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            answered = true;
            // Clicking No both answers the question and closes the box.
            box->button(QMessageBox::No)->click();
        });
        timer.start();
        ORVANE_CLICK(main->toolButton("Command5")); // "Effacer"
        QVERIFY(answered);
        // Sorted so the check does not depend on the order the buttons are laid out in.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Non"), QStringLiteral("Oui")}));
        QCOMPARE(loan->recordSource().Recordset().recordCount(), before);
    }
};

QTEST_MAIN(FrenchTextsTest)
#include "frenchtexts_test.moc"
