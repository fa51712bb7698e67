// Every fixture database dumps byte for byte to its expected canonical JSON,
// through the installed tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// Collects every .mdb file under the fixtures tree as a path relative to that root. Sorting fixes
// the parameter order and the generated test names, since directory iteration order is not
// specified.
std::vector<std::string> fixtureFiles()
{
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(std::string(ORVANE_TESTDATA) + "/fixtures"))
        if (e.is_regular_file() && e.path().extension() == ".mdb")
            out.push_back(fs::relative(e.path(), std::string(ORVANE_TESTDATA) + "/fixtures").string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the installed tool through the shell and returns everything it writes to standard output.
// The caller quotes the arguments. status receives pclose's result, so 0 means the tool exited
// with code 0.
std::string runTool(const std::string &args, int &status)
{
    // The tool path is wrapped in single quotes so that spaces in it do not split the shell
    // command.
    std::string cmd = std::string("'") + JET_TOOL + "' " + args;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        out.append(buf.data(), n);
    // Releasing the pipe before calling pclose stops the unique_ptr deleter from closing it a
    // second time.
    status = pclose(pipe.release());
    return out;
}

class DumpFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DumpFixture, MatchesExpectedJson)
{
    std::string path = jet::test::fixture(GetParam());
    int status = 0;
    std::string got = runTool("dump '" + path + "'", status);
    EXPECT_EQ(status, 0);
    std::string want = jet::test::readText(path + ".expected.json");
    ASSERT_FALSE(want.empty());
    if (got != want) {
        // Show the first differing line rather than two megabytes.
        std::size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i])
            ++i;
        // i is the length of the common prefix, and start is the offset just past the last newline
        // before i. Because the prefix is shared, the same start works for both strings. For
        // example, with want "ab\ncd" and got "ab\nce", i is 4, rfind finds the newline at 2,
        // start is 3, and the lines "cd" and "ce" are shown.
        std::size_t start = want.rfind('\n', i == 0 ? 0 : i - 1);
        start = start == std::string::npos ? 0 : start + 1;
        ADD_FAILURE() << "first difference at byte " << i << "\nexpected: "
                      << want.substr(start, want.find('\n', i) - start) << "\n     got: "
                      << got.substr(start, got.find('\n', i) - start);
    }
}

// Replaces every character that is not a letter or digit with an underscore, since gtest accepts
// only those in parameter names. For example, "real/nwind.mdb" becomes "real_nwind_mdb".
std::string testName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string n;
    for (char c : info.param)
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DumpFixture, ::testing::ValuesIn(fixtureFiles()), testName);

} // namespace
