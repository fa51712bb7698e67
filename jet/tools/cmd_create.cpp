// jet create: a new, empty Jet 4 database.
#include "command.h"
#include "jet/create.h"

namespace jet::tool {
namespace {

int createFile(const std::vector<std::string> &a, std::ostream &out)
{
    bool force = a.size() == 2 && a[1] == "--force";
    if (a.size() == 2 && !force) throw UsageError("unknown option " + a[1]);
    createDatabase(a[0], {}, force);
    out << "created " << a[0] << "\n";
    return 0;
}

} // namespace

JET_COMMAND({"create", "FILE [--force]", 1, 2, createFile});

} // namespace jet::tool
