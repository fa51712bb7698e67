// Commands that check or change a database: check.
#include <iostream>

#include "command.h"
#include "jet/check.h"

namespace jet::tool {

namespace {

int check(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    const auto problems = checkDatabase(*db);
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
