/*
 * Implements datesInOrder in two passes. The first builds a date key for every named date box from
 * its current text, using kOpenEnd for an empty open-end box. The second compares each pair's end
 * key with its start key.
 */
#include "sheets/datecheck.h"

#include "sheets/datekey.h"
#include "sheets/sheetfacts.h"

#include <QHash>

namespace orvane {

bool datesInOrder(const SheetFacts &facts,
                  const std::function<QString(const QString &box)> &textOf,
                  const QLocale &locale)
{
    QHash<QString, QString> keys;
    for (const DateBoxFact &box : facts.dateBoxes) {
        if (!box.box)
            continue;
        const QString name = QLatin1String(box.box);
        QString key = dateKey(textOf(name), locale);
        // For example, an empty end box marked open-end gets "99999999", which sorts after any
        // real key, so an unfinished period passes.
        if (box.openEndIfEmpty && key.isEmpty())
            key = QLatin1String(kOpenEnd);
        keys.insert(name, key);
    }
    for (const DatePairFact &pair : facts.datePairs) {
        if (!pair.start)
            continue;
        const QString &start = keys[QLatin1String(pair.start)];
        const QString &end = keys[QLatin1String(pair.end)];
        // QString's operator< compares UTF-16 code units, no collation.
        if (end < start)
            return false;
    }
    return true;
}

} // namespace orvane
