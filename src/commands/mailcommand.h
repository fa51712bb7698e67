#pragma once

#include "commands/activesheet.h"

#include <QObject>
#include <QUrl>

#include <functional>

namespace orvane {

// The toolbar's "@": hands the record shown on the active sheet to the
// user's mail program as a new message (a mailto: address opened by the
// desktop). The recipient is the commercial service, or for the calls sheet
// the person in charge (settings, set in the options window; none stored:
// the mail program asks); the subject names the kind of record; the body is
// the texts of some of the sheet's boxes as they show now, joined by
// "  ,  ". Nothing is sent or stored by the application itself.
//
// A message too long for a mailto: address shows tooLongMessage() and is not
// handed over. Any other failure, an active-sheet number outside 0..4 or a
// desktop that takes no mailto: address shows "Aucun email déclaré".
class MailCommand : public QObject {
    Q_OBJECT
public:
    using SheetProvider = std::function<SheetHandle(int sheetNumber)>;

    MailCommand(SheetProvider sheets, QWidget *dialogParent, QObject *parent = nullptr);

    static QString tooLongMessage()
    {
        return QStringLiteral("Cette fiche est trop longue pour être envoyée par e-mail : "
                              "raccourcissez ses textes, ou imprimez-la.");
    }

    // The address for sheet `number` showing `sheet`; an empty URL when the
    // number names no sheet.
    static QUrl messageFor(int number, const QWidget *sheet);

    // "@".
    void send();

private:
    SheetProvider sheets_;
    QWidget *dialogParent_;
};

} // namespace orvane
