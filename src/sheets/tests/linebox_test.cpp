/*
 * Checks LineBox's character limit. userInput sets a limit and a starting text, puts the cursor at
 * the end, then types or pastes and compares the text. loadedTextStaysWhole sets a text longer
 * than the limit from code and checks that it is kept, that typing adds nothing and that deleting
 * still works.
 */
#include "sheets/linebox.h"

#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using orvane::LineBox;

// A one-line box takes no more characters from the user than its limit, and
// never cuts a longer text that a record put there.
class LineBoxTest : public QObject {
    Q_OBJECT
private slots:
    void userInput_data();
    void userInput();
    void loadedTextStaysWhole();
};

void LineBoxTest::userInput_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("after");
    QTest::newRow("under the limit") << 10 << "" << "abc" << false << "abc";
    QTest::newRow("typing stops at the limit") << 5 << "" << "abcdefgh" << false << "abcde";
    // Each accented letter counts as one character: five are typed, the limit of 4 keeps the first
    // four.
    QTest::newRow("accents count once") << 4 << "" << "éèàçô" << false << "éèàç";
    // "ab" already uses two of the six places, so only "cdef" of the six pasted characters fits.
    QTest::newRow("paste cut at the limit") << 6 << "ab" << "cdefgh" << true << "abcdef";
    // A limit of 0 sets no limit.
    QTest::newRow("no limit") << 0 << "" << "abcdefgh" << false << "abcdefgh";
}

void LineBoxTest::userInput()
{
    QFETCH(int, max);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, after);
    LineBox box;
    box.setMaxChars(max);
    box.setText(before);
    box.show();
    // Moves the cursor to the end without selecting, so what follows is added after the starting
    // text instead of replacing it.
    box.end(false);
    if (paste) {
        QApplication::clipboard()->setText(typed);
        box.paste();
    } else {
        orvane::test::typeText(&box, typed);
    }
    QCOMPARE(box.text(), after);
}

void LineBoxTest::loadedTextStaysWhole()
{
    LineBox box;
    box.setMaxChars(5);
    box.setText(QStringLiteral("Pharmacie de l'Église"));
    box.show();
    QCOMPARE(box.text(), QStringLiteral("Pharmacie de l'Église"));
    // Typing into the long text adds nothing, deleting still works.
    box.end(false);
    QTest::keyClick(&box, 'x');
    QCOMPARE(box.text(), QStringLiteral("Pharmacie de l'Église"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    // Backspace at the end removes the last "e" even though the text is still over the limit.
    QCOMPARE(box.text(), QStringLiteral("Pharmacie de l'Églis"));
}

QTEST_MAIN(LineBoxTest)
#include "linebox_test.moc"
