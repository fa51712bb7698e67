// The icon compiled into the application: every size is there and is the
// drawing (an opaque rounded square on a transparent ground).
#include <QtTest>

#include "app/appicon.h"
#include "testsupport.h"

using namespace orvane;

class AppIconTest : public QObject {
    Q_OBJECT
private slots:
    void everySizeIsCompiledIn();
};

void AppIconTest::everySizeIsCompiledIn()
{
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    for (int size : {48, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
}

QTEST_MAIN(AppIconTest)
#include "appicon_test.moc"
