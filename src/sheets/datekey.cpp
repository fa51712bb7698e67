/*
 * Reads free-typed dates and turns them into yyyymmdd sort keys. dateKey trims the text and hands
 * it to readDate, which needs exactly three parts. readDate uses the month word if one part is not
 * all digits; otherwise it reads year first when the first part has four digits, or follows the
 * order from localeOrder. It then checks that the result is a real calendar day, and any failure
 * makes dateKey return the text unchanged.
 */
#include "sheets/datekey.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace orvane {
namespace {

enum class Part { Day, Month, Year };
using Order = std::array<Part, 3>;

// Lower case without accents and without a final abbreviation dot, so that
// "Févr." and "fevr" meet.
QString folded(const QString &word)
{
    // Form D splits "é" into "e" plus a combining accent, which the loop drops: "Févr." becomes
    // "fevr." and then "fevr".
    const QString decomposed = word.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    // Every trailing dot is removed, not only one.
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

// Month number of a written month, 0 when the word names none. French names
// and their usual abbreviations are always known; the locale's own names are
// known too.
int monthOfWord(const QString &word, const QLocale &locale)
{
    static const std::array<QStringList, 12> french = {{
        {"janvier", "janv", "jan"},
        {"fevrier", "fevr", "fev"},
        {"mars", "mar"},
        {"avril", "avr"},
        {"mai"},
        {"juin"},
        {"juillet", "juil"},
        {"aout"},
        {"septembre", "sept", "sep"},
        {"octobre", "oct"},
        {"novembre", "nov"},
        {"decembre", "dec"},
    }};
    const QString key = folded(word);
    if (key.isEmpty())
        return 0;
    for (int m = 0; m < 12; ++m) {
        // French names are tried first, so no locale name can override them.
        if (french[m].contains(key))
            return m + 1;
    }
    // Any of the four locale forms matches; the same folding makes case, accents and final dots
    // irrelevant here too.
    for (int m = 1; m <= 12; ++m) {
        if (folded(locale.monthName(m, QLocale::LongFormat)) == key
            || folded(locale.monthName(m, QLocale::ShortFormat)) == key
            || folded(locale.standaloneMonthName(m, QLocale::LongFormat)) == key
            || folded(locale.standaloneMonthName(m, QLocale::ShortFormat)) == key)
            return m;
    }
    return 0;
}

// Order of day, month and year in the locale's short date form. Day first
// for French and for a locale without a language of its own.
Order localeOrder(const QLocale &locale)
{
    const Order dayFirst{Part::Day, Part::Month, Part::Year};
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage
        || locale.language() == QLocale::French)
        return dayFirst;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype y = format.indexOf(QLatin1Char('y'));
    // A format missing any of d, M or y falls back to day first.
    if (d < 0 || m < 0 || y < 0)
        return dayFirst;
    std::array<std::pair<qsizetype, Part>, 3> found{{{d, Part::Day}, {m, Part::Month}, {y, Part::Year}}};
    // Sorting by the first position of each letter gives the order; for example "M/d/yy" gives
    // month, day, year.
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return Order{found[0].second, found[1].second, found[2].second};
}

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        // Only ASCII digits count, so any other character makes the part a word.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::optional<int> dayOrMonth(const QString &token)
{
    // More than two digits cannot be a day or month; "123" is refused.
    if (!allDigits(token) || token.size() > 2)
        return std::nullopt;
    return token.toInt();
}

std::optional<int> year(const QString &token)
{
    if (!allDigits(token))
        return std::nullopt;
    if (token.size() == 4)
        return token.toInt();
    if (token.size() == 2) {
        const int y = token.toInt();
        // Two-digit years pivot at 30: "29" becomes 2029 and "30" becomes 1930.
        return y < 30 ? 2000 + y : 1900 + y;
    }
    // Years of one or three digits are refused.
    return std::nullopt;
}

std::optional<QDate> readDate(const QString &text, const QLocale &locale)
{
    // Text starting with punctuation is refused; at the end only a dot is allowed, as in "févr.".
    if (text.isEmpty() || !text.front().isLetterOrNumber())
        return std::nullopt;
    if (!text.back().isLetterOrNumber() && text.back() != QLatin1Char('.'))
        return std::nullopt;
    // A run of separators counts as one, so "12 / 05 / 2001" gives three parts.
    static const QRegularExpression separators(QStringLiteral("[\\s/.\\-]+"));
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    if (tokens.size() != 3)
        return std::nullopt;

    std::optional<int> d, m, y;
    int named = -1;
    for (int i = 0; i < 3; ++i) {
        // Two or more word parts make the text unreadable.
        if (!allDigits(tokens[i])) {
            if (named >= 0)
                return std::nullopt;
            named = i;
        }
    }
    if (named >= 0) {
        m = monthOfWord(tokens[named], locale);
        if (*m == 0)
            return std::nullopt;
        QStringList rest = tokens;
        rest.removeAt(named);
        // With a named month, a four-digit first part means year then day ("2001 mai 12");
        // otherwise day then year ("12 mai 2001").
        if (rest[0].size() == 4) {
            y = year(rest[0]);
            d = dayOrMonth(rest[1]);
        } else {
            d = dayOrMonth(rest[0]);
            y = year(rest[1]);
        }
    } else if (tokens[0].size() == 4) {
        y = year(tokens[0]);
        m = dayOrMonth(tokens[1]);
        d = dayOrMonth(tokens[2]);
    } else {
        const Order order = localeOrder(locale);
        for (int i = 0; i < 3; ++i) {
            switch (order[i]) {
            case Part::Day: d = dayOrMonth(tokens[i]); break;
            case Part::Month: m = dayOrMonth(tokens[i]); break;
            case Part::Year: y = year(tokens[i]); break;
            }
        }
    }
    if (!d || !m || !y)
        return std::nullopt;
    // QDate checks day ranges: 31/02/2001 is invalid, so that text stays its own key.
    const QDate date(*y, *m, *d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QString dateKey(const QString &text, const QLocale &locale)
{
    // A text of only blanks is not empty here; it trims to empty, readDate refuses it, and the
    // blanks come back unchanged.
    if (text.isEmpty())
        return QString();
    const std::optional<QDate> date = readDate(text.trimmed(), locale);
    // Unreadable text is returned untrimmed, exactly as given.
    if (!date)
        return text;
    // Every year read here is positive with at most four digits, so the key is always eight digits
    // and text order matches calendar order.
    return QString::asprintf("%04d%02d%02d", date->year(), date->month(), date->day());
}

} // namespace orvane
