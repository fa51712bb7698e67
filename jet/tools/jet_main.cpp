// jet: inspect Access .mdb files from the command line.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "jet/error.h"

namespace jet::tool {

namespace {
// The function-local static is built on first use. This matters because JET_COMMAND initializers
// in other files call registerCommand during static initialization, in an order that is not
// specified.
std::vector<Command> &registry()
{
    static std::vector<Command> r;
    return r;
}
} // namespace

bool registerCommand(const Command &c)
{
    registry().push_back(c);
    // Returns true only so the call can initialize the static bool made by JET_COMMAND.
    return true;
}

const std::vector<Command> &commands() { return registry(); }

std::unique_ptr<Database> openDatabase(const std::string &path, OpenMode mode)
{
    auto db = Database::open(path, mode);
    // Notices from the engine go to stderr, so they never mix with a command's output on stdout.
    for (const auto &n : db->notices())
        std::fprintf(stderr, "jet: note: %s\n", n.c_str());
    return db;
}

} // namespace jet::tool

namespace {

void usage(std::FILE *to)
{
    std::fputs("usage: jet COMMAND ARGS...\n", to);
    for (const auto &c : jet::tool::commands())
        std::fprintf(to, "  jet %s %s\n", c.name, c.usage);
}

// Turns each newline or carriage return into a space, so an error is printed as one stderr line.
std::string oneLine(std::string s)
{
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        std::fputs("jet: missing command (try jet --help)\n", stderr);
        return 1;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return 0;
    }
    // Commands are found by linear search on the exact name; the first match runs.
    for (const auto &c : jet::tool::commands()) {
        if (name != c.name)
            continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        int n = static_cast<int>(args.size());
        // Bad argument counts print only this command's usage.
        if (n < c.minArgs || n > c.maxArgs) {
            std::fprintf(stderr, "jet: usage: jet %s %s\n", c.name, c.usage);
            return 1;
        }
        try {
            int rc = c.run(args, std::cout);
            // Flushing and then testing the stream catches a failed write to stdout, such as a
            // full disk, which would otherwise go unreported.
            std::cout.flush();
            if (!std::cout) {
                std::fputs("jet: cannot write the output\n", stderr);
                return 1;
            }
            return rc;
        } catch (const jet::Error &e) {
            std::fprintf(stderr, "jet: %s\n", oneLine(e.text()).c_str());
        } catch (const jet::tool::UsageError &e) {
            std::fprintf(stderr, "jet: %s\n", oneLine(e.what()).c_str());
        } catch (const std::bad_alloc &) {
            std::fputs("jet: out of memory\n", stderr);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "jet: internal error: %s\n", oneLine(e.what()).c_str());
        }
        return 1;
    }
    std::fprintf(stderr, "jet: unknown command \"%s\" (try jet --help)\n", name.c_str());
    return 1;
}
