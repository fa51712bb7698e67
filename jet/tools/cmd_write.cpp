// Commands that check or change a database: check.
#include <iostream>

#include "check/check.h"
#include "command.h"
#include "db/database_impl.h"

namespace jet::tool {

namespace {

int check(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    auto oneState = db->beginRead();
    const auto problems = check::checkDatabase(static_cast<db::DatabaseImpl &>(*db).pager(), a[0]);
    for (const auto &p : problems) out << p << "\n";
    if (problems.empty()) {
        out << "ok\n";
        return 0;
    }
    out << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << "\n";
    return 1;
}

} // namespace

JET_COMMAND({"check", "FILE", 1, 1, check});

} // namespace jet::tool
