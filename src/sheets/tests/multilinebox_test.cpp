/*
 * Checks MultiLineBox's character limit through real keyboard and clipboard input. Each data row
 * sets a limit and a starting text, adds characters at the end by typed keys or by a paste, and
 * compares the resulting plain text. A second case loads an over-long text with setPlainText and
 * shows three things: typing is then refused, Backspace still works, and typing resumes once the
 * text is under the limit.
 */
#include "sheets/multilinebox.h"

#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using orvane::MultiLineBox;

// A box over several lines takes no more characters from the user than its
// limit, and never cuts a longer text that a record put there.
class MultiLineBoxTest : public QObject {
    Q_OBJECT
private slots:
    void userInput_data();
    void userInput();
    void loadedTextStaysWhole();
};

void MultiLineBoxTest::userInput_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("after");
    QTest::newRow("under the limit") << 10 << "" << "abc" << false << "abc";
    QTest::newRow("up to the limit") << 5 << "" << "abcde" << false << "abcde";
    QTest::newRow("typing stops at the limit") << 5 << "" << "abcdefgh" << false << "abcde";
    // Five accented letters against a limit of 4 keep the first four, so each accented letter
    // counts as one character, not as its encoded bytes.
    QTest::newRow("accents count once") << 4 << "" << "éèàçô" << false << "éèàç";
    // "ab" already uses 2 of the 6 characters, so only "cdef" of the pasted text fits.
    QTest::newRow("paste cut at the limit") << 6 << "ab" << "cdefgh" << true << "abcdef";
    // A limit of 0 means no limit, so all eight characters stay.
    QTest::newRow("no limit") << 0 << "" << "abcdefgh" << false << "abcdefgh";
    // A line break is stored as CR LF and counts as two characters.
    QTest::newRow("line break counts twice") << 5 << "" << "ab\ncd" << false << "ab\nc";
    // With a limit of 4, "abc" uses 3 and a break would need 2 more, so the break is refused; "d"
    // then fits as the fourth character.
    QTest::newRow("break past the limit refused") << 4 << "" << "abc\nd" << false << "abcd";
    // a(1) + break(2) + b(1) + break(2) = 6 fills the limit, so the paste is cut after the second
    // break and "c" and "d" are dropped.
    QTest::newRow("pasted lines cut where they fit") << 6 << "" << "a\nb\nc\nd" << true << "a\nb\n";
}

void MultiLineBoxTest::userInput()
{
    QFETCH(int, max);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, after);
    MultiLineBox box;
    box.setMaxLength(max);
    box.setPlainText(before);
    box.show();
    // The cursor goes to the end so that input is appended after the starting text.
    box.moveCursor(QTextCursor::End);
    if (paste) {
        QApplication::clipboard()->setText(typed);
        box.paste();
    } else {
        // Line breaks are sent as Return key presses between the lines, and typeText receives only
        // the text of each line.
        const QStringList lines = typed.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(&box, Qt::Key_Return);
            orvane::test::typeText(&box, lines[i]);
        }
    }
    QCOMPARE(box.toPlainText(), after);
}

void MultiLineBoxTest::loadedTextStaysWhole()
{
    MultiLineBox box;
    box.setMaxLength(5);
    // setPlainText loads 19 characters against a limit of 5, and the box keeps all of them.
    box.setPlainText(QStringLiteral("Librairie Côté Cour"));
    box.show();
    box.moveCursor(QTextCursor::End);
    orvane::test::typeText(&box, QStringLiteral("x"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Librairie Côté Cour"));
    // Deleting still works, and typing resumes once under the limit.
    for (int i = 0; i < 16; ++i)
        QTest::keyClick(&box, Qt::Key_Backspace);
    // 16 Backspaces take the 19 characters down to "Lib" (3). Typing "xyz" then fills the box to 5
    // with "xy", and the "z" is refused.
    orvane::test::typeText(&box, QStringLiteral("xyz"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Libxy"));
}

QTEST_MAIN(MultiLineBoxTest)
#include "multilinebox_test.moc"
