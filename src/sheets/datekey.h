#pragma once

#include <QLocale>
#include <QString>

namespace orvane {

// Turns a date typed by the user as free text into its eight-character sort
// key "yyyymmdd", so that two dates compare in calendar order as plain text.
//
// Reading follows the user's regional settings: the order of day, month and
// year is taken from the locale's short date form. A French locale reads the
// day first, and so does a locale that says nothing of its own ("C"), since
// the application speaks French.
//
// Accepted forms: three parts separated by "/", "-", "." or blanks; day and
// month of one or two digits; year of two or four digits (00-29 are read as
// 20xx, 30-99 as 19xx); a month written as a French name or abbreviation,
// with or without accents ("12 mai 2001", "3 févr. 98", "1 aout 2003"); a
// four-digit year written first ("2001-05-12") is always read year, month,
// day. Surrounding blanks are ignored.
//
// The empty text gives the empty key. A text that cannot be read as a real
// day of the calendar is not an error: its key is the text itself, unchanged.
QString dateKey(const QString &text, const QLocale &locale = QLocale::system());

} // namespace orvane
