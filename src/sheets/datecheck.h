#pragma once

#include <QLocale>
#include <QString>

#include <functional>

namespace orvane {

struct SheetFacts;

// The open end of a period: stands for an empty end date and sorts after
// every date key.
inline constexpr char kOpenEnd[] = "99999999";

// The date check run before every move of a sheet's navigation buttons.
//
// Each date box of the sheet gives its date key (datekey.h); an empty key of
// a box marked open-end becomes kOpenEnd. The sheet's pairs are then tested
// in order, the start key against the end key as plain text compared code
// unit by code unit (a prefix sorts first); the first pair whose start sorts
// after its end fails the check. `textOf` returns the text a box shows now,
// typed or loaded, saved or not.
bool datesInOrder(const SheetFacts &facts,
                  const std::function<QString(const QString &box)> &textOf,
                  const QLocale &locale = QLocale::system());

} // namespace orvane
