// Helpers shared by the engine tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace jet::test {

inline std::string fixture(const std::string &rel)
{
    return std::string(ORVANE_TESTDATA) + "/fixtures/" + rel;
}

inline std::vector<std::uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch copy of a fixture in a folder of its own, removed with it.
// `prefix` names the folder after the test that made it.
class FixtureCopy {
public:
    FixtureCopy(const std::string &rel, const std::string &prefix)
    {
        static int n = 0;
        dir_ = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / std::filesystem::path(rel).filename()).string();
        std::filesystem::copy_file(fixture(rel), path_);
    }
    ~FixtureCopy() { std::filesystem::remove_all(dir_); }
    FixtureCopy(const FixtureCopy &) = delete;
    FixtureCopy &operator=(const FixtureCopy &) = delete;

    const std::string &path() const { return path_; }
    std::vector<std::uint8_t> bytes() const { return readFile(path_); }

private:
    std::filesystem::path dir_;
    std::string path_;
};

} // namespace jet::test
