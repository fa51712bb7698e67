#include <gtest/gtest.h>

#include <filesystem>

#include "check/check.h"
#include "io/file.h"
#include "page/pager.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> fixtures()
{
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(std::string(ORVANE_TESTDATA) + "/fixtures"))
        if (e.path().extension() == ".mdb") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Check, EveryFixtureIsSound)
{
    const auto files = fixtures();
    ASSERT_GE(files.size(), 18u);
    for (const auto &f : files) {
        jet::page::Pager pager(jet::io::openPosixFile(f, false));
        const auto problems = jet::check::checkDatabase(pager, f);
        EXPECT_TRUE(problems.empty()) << f << ": " << problems.size() << " problems, first: "
                                      << (problems.empty() ? "" : problems.front());
    }
}
