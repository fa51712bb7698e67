// Every label of every sheet stays readable on what is really drawn behind
// it: the dark ground, the pictures we ship and the sheets' own pictures.
// The sheet is rendered twice, as it is and with the labels' text made
// transparent; the pixels that differ are the text, and the second image
// gives what lies behind each of them.
#include "app/mainwindow.h"
#include "fakedialogs.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "sheets/labelplate.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace orvane;

class LabelContrastTest : public QObject {
    Q_OBJECT
private slots:
    // The sheets open on copies of our own databases at their built-in paths.
    void initTestCase()
    {
        const QString fixtures = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/");
        for (const QString &to : {paths::serviceDatabase(), paths::tradeDatabase()}) {
            QDir().mkpath(QFileInfo(to).path());
            QFile::remove(to);
            QVERIFY(QFile::copy(fixtures + QFileInfo(to).fileName(), to));
            QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    void cleanup() { test::destroyAllWindows(); }

    void labelsReadOnWhatIsDrawnBehind_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("picture");   // cheminimage; empty: none
        const struct {
            const char *button;
            int sheet;
        } sheets[] = {{"Command3", 0}, {"Command2", 1}, {"Gestionappels", 2}, {"location", 3},
                      {"vente", 4}};
        for (const auto &s : sheets) {
            QTest::addRow("%s, no picture", s.button) << s.button << s.sheet << QString();
            QTest::addRow("%s, orvane.jpeg", s.button) << s.button << s.sheet << paths::pictureOk();
            QTest::addRow("%s, orvane2.jpg", s.button)
                << s.button << s.sheet << paths::pictureChooser();
        }
    }

    void labelsReadOnWhatIsDrawnBehind()
    {
        QFETCH(QString, button);
        QFETCH(int, sheet);
        QFETCH(QString, picture);
        test::clearSettings();
        if (!picture.isEmpty()) {
            QVERIFY2(QFileInfo::exists(picture), qPrintable(picture));
            settings::setPicturePath(picture);
        }
        test::FakeDialogs dialogs;
        MainWindow *main = test::logIn(QStringLiteral("Testeur"));
        QVERIFY(main);
        ORVANE_CLICK(main->toolButton(button));
        SheetWindow *window = SheetRegistry::of(main)->existing(sheet);
        QVERIFY(window && window->isSheetShown());

        QList<QLabel *> labels;
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->objectName() == QLatin1String("Image1") || !label->isVisible())
                continue;
            if (label->text().isEmpty())   // the author label, before any record
                label->setText(QStringLiteral("Testeur"));
            labels << label;
        }
        QVERIFY(labels.size() > 5);

        // Each label alone, as it is and with its text transparent: the
        // pixels that differ are its text (another label's text may lie in
        // its rectangle).
        for (QLabel *label : labels) {
            const QRect r = label->geometry().intersected(window->rect());
            const auto render = [&] {
                return window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
            };
            const QImage drawn = render();
            const QPalette before = label->palette();
            const QColor colour = before.color(QPalette::WindowText);
            QPalette clear = before;
            clear.setColor(QPalette::WindowText, QColor(colour.red(), colour.green(), colour.blue(), 0));
            label->setPalette(clear);
            const QImage behind = render();
            label->setPalette(before);
            QCOMPARE(behind.size(), drawn.size());

            double least = 21;
            int textPixels = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (drawn.pixel(x, y) == behind.pixel(x, y))
                        continue;
                    ++textPixels;
                    least = qMin(least, contrastRatio(colour, QColor(behind.pixel(x, y))));
                }
            }
            const QByteArray what = label->objectName().toUtf8() + " \"" + label->text().toUtf8()
                + "\": " + QByteArray::number(least, 'f', 2) + ":1";
            QVERIFY2(textPixels > 0, what.constData());
            QVERIFY2(least >= kMinContrast, what.constData());
        }
    }
};

QTEST_MAIN(LabelContrastTest)
#include "labelcontrast_test.moc"
