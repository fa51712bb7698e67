#pragma once

// Demo records: a small after-sales desk near Nantes in 2003-2004 (shops,
// crêperies, a pharmacy, a town hall; tills, ticket printers, scales,
// payment terminals). Records are made from fixed lists by a deterministic
// generator, so that any number of them can be made (large files for
// benchmarks) and the same number always gives the same records.
//
// The records show what the application must cope with: accents and
// apostrophes, « » quotes, œ and the euro sign (outside Latin-1), multi-line
// memos (CRLF), dates typed in several ways ("05/01/2004", "5/1/04",
// "05/01/04", a trailing blank), free text in date fields ("en cours",
// "à définir", "?"), empty (null) fields, the last records of every table
// still pending, the same serial number on two records, sales with and
// without a maintenance contract.

#include <QHash>
#include <QString>

#include "data/schema.h"

namespace orvane::mkdb {

// Field name -> value; a missing field or a null QString is a null field.
using Record = QHash<QString, QString>;

// Records the demo file holds for a table (a few dozen).
int demoRowCount(const TableInfo &table);

class DemoGenerator {
public:
    // `count`: number of records that will be asked for (the last ones are
    // made pending).
    DemoGenerator(const TableInfo &table, int count);
    Record record(int i) const;

private:
    Record returnRecord(int i) const;
    Record loanRecord(int i) const;
    Record callRecord(int i) const;
    Record rentalRecord(int i) const;
    Record saleRecord(int i) const;

    QString table_;
    int count_;
};

} // namespace orvane::mkdb
