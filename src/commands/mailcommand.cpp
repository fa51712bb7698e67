/*
 * Builds the active sheet's mail and hands it to the desktop. send() reads the sheet number, gets
 * that sheet's window from the provider, and asks messageFor() for the address. messageFor() looks
 * up the sheet's row in a fixed table, collects the texts of the listed boxes, and turns them into
 * a mailto address. The encoded address is checked against the length limit before the desktop is
 * asked to open it. Every refusal or exception ends in a message box.
 */
#include "commands/mailcommand.h"

#include "commands/mailto.h"
#include "platform/dialogs.h"
#include "settings/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <exception>

namespace orvane {

namespace {

// Chooses which of the two settings addresses the message goes to.
enum class Recipient { Commercial, Manager };

struct MailFacts {
    Recipient recipient;
    const char *subject;
    QList<const char *> body; // boxes, in the order of the message
};

// Indexed by active-sheet number.
const QList<MailFacts> &mailFacts()
{
    // Built once on the first call and shared by every later call. Row 2, the calls sheet, is the
    // only one addressed to the manager.
    static const QList<MailFacts> facts = {
        {Recipient::Commercial, "Retour de matériel",
         {"clientS1", "accordS1", "materielS1", "dateaccordS1", "motifretour1"}},
        {Recipient::Commercial, "Prêt de matériel",
         {"clientS2", "numaccordS2", "dateaccordS2", "motifS2"}},
        {Recipient::Manager, "Gestion des appels",
         {"clientg", "adresseclientS", "villeclientappelS", "telephoneappelS", "motifappelS",
          "resolutionAp"}},
        {Recipient::Commercial, "Location de matériel",
         {"clientloc", "adresseloc", "Text1", "Text2", "Text4", "Text6"}},
        {Recipient::Commercial, "Vente de matériel",
         {"Text1", "Text2", "Text3", "Text4", "Text6", "Text7"}},
    };
    return facts;
}

// The text a box shows now, typed but unsaved text included.
QString shownText(const QWidget *sheet, const char *name)
{
    // The name lookup searches all descendants. A box absent from the sheet gives null, which
    // every cast below rejects, so its text is empty.
    const QWidget *w = sheet->findChild<QWidget *>(QLatin1String(name));
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(w))
        return rich->toPlainText();
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    return QString();
}

} // namespace

MailCommand::MailCommand(SheetProvider sheets, QWidget *dialogParent, QObject *parent)
    : QObject(parent), sheets_(std::move(sheets)), dialogParent_(dialogParent)
{
}

QUrl MailCommand::messageFor(int number, const QWidget *sheet)
{
    // Testing against the table's size keeps the accepted range in step with the rows. A null
    // sheet also gives the empty URL.
    if (number < 0 || number >= mailFacts().size() || !sheet)
        return QUrl();
    const MailFacts &f = mailFacts()[number];
    QStringList parts;
    // Missing boxes still add an empty part, so the separators keep their count: five boxes always
    // give four separators.
    for (const char *box : f.body)
        parts << shownText(sheet, box);
    const bool manager = f.recipient == Recipient::Manager;
    // An empty stored address leaves the mailto with no recipient before the "?".
    const QString to = manager ? settings::managerAddress() : settings::commercialAddress();
    return mailtoUrl(to, QString::fromUtf8(f.subject), parts.join(QStringLiteral("  ,  ")));
}

void MailCommand::send()
{
    // Stays false on every path except a successful open, so a single message covers bad numbers,
    // a missing provider, exceptions and a refused URL.
    bool sent = false;
    try {
        // An absent key counts as sheet 0, the return sheet.
        const std::optional<int> n = activesheet::read(true);
        if (activesheet::isSheet(n) && sheets_) {
            const SheetHandle h = sheets_(*n);
            // A null window from the provider makes messageFor return the empty URL, which counts
            // as a failure below.
            const QUrl url = messageFor(*n, h.window);
            if (url.isValid() && url.toEncoded().size() > kMaxMailtoLength) {
                // Handed over, it would fail on its way, and the desktop
                // would report the whole address, record texts included.
                Dialogs::instance().message(dialogParent_, tooLongMessage());
                // Returning here keeps the generic failure message from following the length
                // message.
                return;
            }
            // Opening is tried only for a valid URL. A false result falls through to the failure
            // message.
            sent = url.isValid() && Dialogs::instance().openUrl(url);
        }
    } catch (const std::exception &) {
        sent = false;
    }
    if (!sent)
        Dialogs::instance().message(dialogParent_, QStringLiteral("Aucun email déclaré"));
}

} // namespace orvane
