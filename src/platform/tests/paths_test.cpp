#include "platform/paths.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace paths = orvane::paths;

class PathsTest : public QObject {
    Q_OBJECT

    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void cleanup()
    {
        QDir(orvane::test::dataFolder() + "/orvane").removeRecursively();
        QDir(orvane::test::systemDataFolder() + "/orvane").removeRecursively();
    }

    // The pictures beside the executable: none there unless the build put
    // them there.
    static QString besideExecutable(const QString &name)
    {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/orvane/" + name);
    }

    void databasesLiveInTheUserDataFolder()
    {
        const QString data = orvane::test::dataFolder();
        QCOMPARE(paths::serviceDatabase(), data + "/orvanepro/orvane2001v3.mdb");
        QCOMPARE(paths::tradeDatabase(), data + "/orvanepro/orvane2001v3b.mdb");
        QCOMPARE(paths::builtin("c:\\orvanepro\\orvane2001v3.mdb"), paths::serviceDatabase());
    }

    // Pictures: the user's copy, else the one installed with the
    // application, else where the user's copy would be.
    void picturesAreLookedUp()
    {
        const QString user = orvane::test::dataFolder() + "/orvane/orvane.jpeg";
        const QString system = orvane::test::systemDataFolder() + "/orvane/orvane.jpeg";
        if (!QFileInfo::exists(besideExecutable("orvane.jpeg")))
            QCOMPARE(paths::pictureOk(), user);
        else
            QCOMPARE(paths::pictureOk(), besideExecutable("orvane.jpeg"));
        touch(system);
        QCOMPARE(paths::pictureOk(), system);
        touch(user);
        QCOMPARE(paths::pictureOk(), user);
        if (!QFileInfo::exists(besideExecutable("orvane2.jpg")))
            QCOMPARE(paths::pictureChooser(), orvane::test::dataFolder() + "/orvane/orvane2.jpg");
    }

    // Anything that is not a plain built-in drive path stays as it is, so the
    // mapping never leads outside the data folder.
    void otherPathsAreLeftAlone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unix path") << "/home/user/base.mdb";
        QTest::newRow("parent folder") << "c:\\orvanepro\\..\\..\\etc\\passwd";
        QTest::newRow("empty name") << "c:\\orvanepro\\\\x.mdb";
        QTest::newRow("slash inside") << "c:\\orvanepro\\a/../../b";
        QTest::newRow("relative") << "orvanepro\\x.mdb";
        QTest::newRow("empty") << "";
    }
    void otherPathsAreLeftAlone()
    {
        QFETCH(QString, path);
        QCOMPARE(paths::builtin(path), path);
    }
};

QTEST_MAIN(PathsTest)
#include "paths_test.moc"
