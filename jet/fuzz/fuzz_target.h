// What the fuzzer does with one input; shared with the regression test that
// replays the corpus of inputs that once found bugs.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "db/database_impl.h"
#include "dump/csv.h"
#include "dump/json_dump.h"
#include "io/file.h"
#include "jet/jet.h"

namespace jet::fuzz {

// Returns true when the bytes opened as a database. Throws nothing but what
// escapes by mistake (which is the bug the fuzzer looks for).
inline bool readEverything(std::vector<std::uint8_t> bytes)
{
    try {
        auto db = db::openDatabase(io::makeMemoryFile(std::move(bytes), false), "fuzz.mdb",
                                   OpenMode::ReadOnly);
        std::ostringstream sink;
        dump::writeJson(*db, "fuzz.mdb", sink);
        for (const auto &name : db->tableNames(true)) {
            try {
                const TableInfo &t = db->table(name);
                auto all = db->openTable(name);
                if (!all->empty()) {
                    all->moveLast();
                    Bookmark b = all->bookmark();
                    all->moveFirst();
                    all->moveTo(b);
                    (void)db->read(name, b);
                }
                // The first column, and the first column of every index
                // (text equality there goes through the index).
                std::vector<std::string> probe;
                if (!t.columns.empty())
                    probe.push_back(t.columns[0].name);
                for (const Index &ix : t.indexes)
                    if (!ix.columns.empty() && probe.size() < 4)
                        probe.push_back(ix.columns[0].name);
                for (const std::string &col : probe) {
                    std::string q = "SELECT * FROM [" + name + "] WHERE [" + col + "]";
                    for (std::string cond : {" IS NULL", " = 'L''Atelier du Son'", " = 1"}) {
                        try {
                            auto rs = db->query(q + cond);
                            dump::writeCsv(*rs, sink);
                        } catch (const Error &) {
                        }
                    }
                }
            } catch (const Error &) {
            }
        }
        return true;
    } catch (const Error &) {
        return false;
    }
}

} // namespace jet::fuzz
