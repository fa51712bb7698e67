// libFuzzer target: open a database from arbitrary bytes, read its schema,
// dump every table and run the queries the application sends. Any outcome
// other than success or a jet::Error is a bug.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    jet::fuzz::readEverything(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
