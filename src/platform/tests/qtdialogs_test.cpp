/*
 * Drives each QtDialogs method against a real Qt dialog: whenShown arms a polling timer before the
 * blocking call, the timer finds the dialog once it is the active modal window and runs the test's
 * action on it, and the test then checks both what the dialog showed and what the method returned.
 * A shown owner widget is the parent of every dialog. URL handling is checked by catching http
 * links in a slot and by capturing the log while a mail link is opened.
 */
#include "platform/qtdialogs.h"

#include "testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTimer>

#include <functional>

using orvane::QtDialogs;

// Each test opens one real dialog and acts on it from a timer, as soon as it
// is the active modal window. A watchdog rejects a dialog nothing handled, so
// a wrong dialog fails the test instead of hanging it.
class QtDialogsTest : public QObject {
    Q_OBJECT

    QWidget owner;
    QtDialogs dialogs;
    // Set by the timer when a dialog of the expected type appeared; tests check it so a dialog
    // that never showed, or showed as another type, fails.
    bool handled = false;

    // Must be called before the dialog method, since that method blocks in exec() until the dialog
    // closes; the timer then fires inside the dialog's own event loop.
    template <class Dialog>
    void whenShown(std::function<void(Dialog *)> act)
    {
        handled = false;
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        // The counter sits behind a shared pointer so the lambda, which captures by value and is
        // not mutable, can still advance it.
        auto ticks = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, this, [this, timer, ticks, act] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<Dialog *>(modal)) {
                timer->stop();
                timer->deleteLater();
                handled = true;
                act(dialog);
            } else if (++*ticks > 1000) {   // watchdog
                timer->stop();
                timer->deleteLater();
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
            }
        });
        timer->start();
    }

public slots:
    // A slot because QDesktopServices calls the handler by its method name, given as "catchUrl" in
    // openUrl().
    void catchUrl(const QUrl &url) { caughtUrls << url; }

public:
    QList<QUrl> caughtUrls;

private slots:
    void initTestCase()
    {
        // Shown and exposed first so each dialog has a visible parent to be modal to.
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }

    void message_data()
    {
        // A null caption means the test calls message() without one.
        QTest::addColumn<QString>("caption");   // null: none given
        QTest::addColumn<QString>("expectedCaption");
        QTest::newRow("default caption") << QString() << "Orvane-Pro";
        QTest::newRow("own caption") << "Maintenance" << "Maintenance";
    }
    void message()
    {
        QFETCH(QString, caption);
        QFETCH(QString, expectedCaption);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Critical;
        QMessageBox::StandardButtons buttons;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        });
        // Called through the Dialogs reference, whose declaration must supply the caption for the
        // two-argument call; "Orvane-Pro" is the one expected.
        orvane::Dialogs &d = dialogs;
        if (caption.isNull())
            d.message(&owner, "Aucune image n'a été définie");
        else
            d.message(&owner, "Aucune image n'a été définie", caption);
        QVERIFY(handled);
        QCOMPARE(title, expectedCaption);
        QCOMPARE(text, QStringLiteral("Aucune image n'a été définie"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, QMessageBox::Ok);
    }

    // Return takes the default answer, Yes; No must be chosen.
    void question()
    {
        QMessageBox::StandardButtons buttons;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            buttons = box->standardButtons();
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(dialogs.question(&owner, "Supprimer ?", "Orvane-Pro"));
        QVERIFY(handled);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);

        whenShown<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
        QVERIFY(!dialogs.question(&owner, "Supprimer ?", "Orvane-Pro"));
        QVERIFY(handled);
    }

    void input()
    {
        QString label, title, initial;
        whenShown<QInputDialog>([&](QInputDialog *box) {
            label = box->labelText();
            title = box->windowTitle();
            initial = box->textValue();
            box->setTextValue(QStringLiteral("Hélène"));
            box->accept();
        });
        QCOMPARE(dialogs.input(&owner, "Nom du client ?", "Recherche", "Dupont"),
                 QStringLiteral("Hélène"));
        QVERIFY(handled);
        QCOMPARE(label, QStringLiteral("Nom du client ?"));
        QCOMPARE(title, QStringLiteral("Recherche"));
        QCOMPARE(initial, QStringLiteral("Dupont"));

        // Rejecting the input dialog yields a null string, not the default text.
        whenShown<QInputDialog>([](QInputDialog *box) { box->reject(); });
        QCOMPARE(dialogs.input(&owner, "Nom du client ?", "Recherche", "Dupont"), QString());
    }

    void openFile()
    {
        const QString folder = orvane::test::dataFolder() + "/pictures";
        QDir().mkpath(folder);
        for (const char *name : {"a.jpg", "b.bmp"}) {
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Filter index 1 and the file a.jpg are passed, so the dialog should open on the bitmap
        // filter inside the pictures folder.
        const QStringList filters = {"Images JPEG (*.jpg *.jpeg)", "Images bitmap (*.bmp)"};
        QStringList shownFilters;
        QString shownFilter, shownFolder;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            shownFilters = dialog->nameFilters();
            shownFilter = dialog->selectedNameFilter();
            shownFolder = dialog->directory().absolutePath();
            // The dialog lists the folder in the background and, when the
            // listing arrives, selects the preselected entry in its view,
            // which then outranks the name box. Clear the views' selection
            // and type the choice in the name box, then accept at once, so the
            // outcome does not depend on when the listing comes in.
            for (auto *view : dialog->findChildren<QAbstractItemView *>())
                view->clearSelection();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(folder + "/b.bmp");
            static_cast<QDialog *>(dialog)->accept();
        });
        QString chosen;
        QVERIFY(dialogs.openFile(&owner, "Choisir une image", filters, 1, folder + "/a.jpg",
                                 &chosen));
        QVERIFY(handled);
        QCOMPARE(shownFilters, filters);
        QCOMPARE(shownFilter, filters.at(1));
        QCOMPARE(shownFolder, folder);
        // `chosen` comes back with native separators, so it is converted before comparing.
        QCOMPARE(QDir::fromNativeSeparators(chosen), folder + "/b.bmp");

        // A file whose folder is not there yet: the nearest folder above it.
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        // Of ".../pictures/new/deeper" only "pictures" exists, so the dialog must open two levels
        // up.
        QVERIFY(!dialogs.openFile(&owner, QString(), filters, 0, folder + "/new/deeper/b.mdb",
                                  &chosen));
        QVERIFY(handled);
        QCOMPARE(shownFolder, folder);

        whenShown<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        // A rejected dialog must leave the caller's string as it was.
        chosen = "unchanged";
        QVERIFY(!dialogs.openFile(&owner, "Choisir une image", filters, 0, QString(), &chosen));
        QCOMPARE(chosen, QStringLiteral("unchanged"));
    }

    void printerCancelled()
    {
        QPrinter printer;
        // A rejected print dialog must give false.
        whenShown<QPrintDialog>([](QPrintDialog *dialog) { dialog->reject(); });
        QVERIFY(!dialogs.choosePrinter(&owner, &printer));
        QVERIFY(handled);
    }

    void openUrl()
    {
        // Routing http to this object's slot keeps the test from launching a browser and shows the
        // exact URL passed on.
        QDesktopServices::setUrlHandler("http", this, "catchUrl");
        const QUrl url("http://www.orvane-pro.example/");
        QVERIFY(dialogs.openUrl(url));
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(caughtUrls, QList<QUrl>{url});
    }

    // A mail address the desktop cannot open leaves nothing of it in the
    // log (this platform has no launcher, and says so with the address).
    void mailAddressNeverLogged()
    {
        // Static because the handler must be a capture-less lambda to convert to a
        // QtMessageHandler function pointer.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
        const QUrl url("mailto:?subject=Pr%C3%AAt&body=Client%20Confidentiel");
        dialogs.openUrl(url);
        // Snapshot of what the dialogs call logged, taken before the direct call adds its own
        // lines.
        const QStringList throughDialogs = logged;
        // Handed to the desktop directly, the same address is logged whole.
        QDesktopServices::openUrl(url);
        qInstallMessageHandler(previous);
        for (const QString &line : throughDialogs)
            QVERIFY2(!line.contains(QStringLiteral("Confidentiel")), qPrintable(line));
        // The direct call must log the address, so the check above cannot pass merely because
        // nothing was logged at all.
        QVERIFY(logged.join(' ').contains(QStringLiteral("Confidentiel")));
    }

    // One button per answer, in order; Return takes the first, Escape the
    // last.
    void choose()
    {
        const QStringList answers = {"Garder ma version", "Prendre la sienne", "Annuler"};
        QStringList captions;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == answers.at(1))
                    b->click();
        });
        QCOMPARE(dialogs.choose(&owner, "Conflit", answers, "Orvane-Pro"), 1);
        QVERIFY(handled);
        // Only the set of captions is compared, so both lists are sorted first.
        captions.sort();
        QStringList sorted = answers;
        sorted.sort();
        QCOMPARE(captions, sorted);

        whenShown<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(dialogs.choose(&owner, "Conflit", answers, "Orvane-Pro"), 0);
        whenShown<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(dialogs.choose(&owner, "Conflit", answers, "Orvane-Pro"), 2);
    }
};

QTEST_MAIN(QtDialogsTest)
#include "qtdialogs_test.moc"
