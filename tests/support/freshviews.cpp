/*
 * Checks whether one open handle sees a change made through a second handle, by reading the first
 * row's emetteurp value before and after the other handle's update.
 */
#include "freshviews.h"

#include "jet/jet.h"

namespace orvane::test {

bool engineNoticesOtherCommits(const std::string &scratch)
{
    auto mine = jet::Database::open(scratch, jet::OpenMode::ReadWrite);
    auto rows = mine->openTable("tablep");
    rows->moveFirst();
    const jet::Bookmark first = rows->bookmark();
    const int column = mine->table("tablep").columnIndex("emetteurp");
    const jet::Row before = mine->read("tablep", first);

    auto other = jet::Database::open(scratch, jet::OpenMode::ReadWrite);
    other->update("tablep", first, {{"emetteurp", std::string("changed by another desk")}});
    // The second handle is released before the reread.
    other.reset();

    const jet::Row after = mine->read("tablep", first);
    // Only that column is compared, so any difference means the change was seen.
    return after[size_t(column)] != before[size_t(column)];
}

} // namespace orvane::test
