// Replays the inputs kept in tests/corpus (damaged files, and inputs that
// once made the fuzzer find a fault) through what the fuzzer does: each must
// end in a jet::Error or a clean read, never a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "../fuzz/fuzz_target.h"
#include "test_util.h"

namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryKeptInputReadsOrFailsCleanly)
{
    fs::path dir = fs::path(__FILE__).parent_path() / "corpus";
    int n = 0;
    for (const auto &e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        SCOPED_TRACE(e.path().filename().string());
        EXPECT_NO_THROW(jet::fuzz::readEverything(jet::test::readFile(e.path().string())));
        ++n;
    }
    EXPECT_GE(n, 4);
}
