// The public dump and check: the engine's own renderings and checker,
// reached through a Database.
#include "jet/check.h"
#include "jet/dump.h"

#include "check/check.h"
#include "db/database_impl.h"
#include "dump/csv.h"
#include "dump/json_dump.h"

namespace jet {

void dumpJson(Database &db, const std::string &fileName, std::ostream &out)
{
    dump::writeJson(db, fileName, out);
}

void exportCsv(RecordSet &rows, std::ostream &out) { dump::writeCsv(rows, out); }

const char *engineName(std::uint8_t versionByte) { return dump::engineName(versionByte); }

std::vector<std::string> checkDatabase(Database &db)
{
    auto *impl = dynamic_cast<db::DatabaseImpl *>(&db);
    if (!impl)
        throw Error(ErrorCode::Unsupported, "only a database opened by this engine can be checked");
    auto oneState = impl->beginRead();
    return check::checkDatabase(impl->pager(), impl->path());
}

} // namespace jet
