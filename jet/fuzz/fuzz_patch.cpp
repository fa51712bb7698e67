// libFuzzer target that damages real files in place: the input picks one
// of a few small fixtures and a list of byte patches (4-byte offset, 1-byte
// value) to apply to it, then everything is read as in jet_fuzz_read.
// Mutating a few bytes of a valid file reaches the deep structures (row
// tables, long-value chains, index pages) far faster than growing whole
// files does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_target.h"
#include "../tests/test_util.h"

namespace {

const std::vector<std::vector<std::uint8_t>> &bases()
{
    static const std::vector<std::vector<std::uint8_t>> files = {
        jet::test::readFile(jet::test::fixture("real/testV1997.mdb")),
        jet::test::readFile(jet::test::fixture("orvane/plain/orvane2001v3b.mdb")),
        jet::test::readFile(jet::test::fixture("real/overflowTestV2000.mdb")),
        jet::test::readFile(jet::test::fixture("real/compIndexTestV1997.mdb")),
        jet::test::readFile(jet::test::fixture("real/test2V2000.mdb")),
    };
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::vector<std::uint8_t> file = bases()[data[0] % bases().size()];
    if (file.empty())
        return 0;
    for (std::size_t i = 1; i + 5 <= size; i += 5) {
        std::uint32_t off = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                            (static_cast<std::uint32_t>(data[i + 3]) << 24);
        file[off % file.size()] = data[i + 4];
    }
    jet::fuzz::readEverything(std::move(file));
    return 0;
}
