// Commands that check or change a database: check.
#include <iostream>

#include "check/check.h"
#include "command.h"
#include "journal/journal.h"
#include "page/pager.h"

namespace jet::tool {

namespace {

int check(const std::vector<std::string> &a, std::ostream &out)
{
    page::Pager pager(journal::openDatabaseFile(a[0], false));
    const auto problems = check::checkDatabase(pager, a[0]);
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
