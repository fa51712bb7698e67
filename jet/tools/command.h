// Commands of the `jet` tool.
//
// Each command lives in its own tools/cmd_*.cpp file and registers itself
// with JET_COMMAND; jet_main.cpp only dispatches. A command writes its
// result to `out` and reports failure by throwing jet::Error (or
// UsageError); main turns that into one line on stderr and exit code 1.
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "jet/database.h"

namespace jet::tool {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    const char *name;
    const char *usage;     // arguments after the command name, e.g. "FILE [TABLE]"
    int minArgs;
    int maxArgs;
    int (*run)(const std::vector<std::string> &args, std::ostream &out);
};

bool registerCommand(const Command &c);
const std::vector<Command> &commands();

// Opens a database for a command; what the engine did on its own (a
// journal of another file set aside) is told on stderr.
std::unique_ptr<Database> openDatabase(const std::string &path, OpenMode mode = OpenMode::ReadOnly);

} // namespace jet::tool

#define JET_CONCAT2(a, b) a##b
#define JET_CONCAT(a, b) JET_CONCAT2(a, b)
#define JET_COMMAND(...) \
    static const bool JET_CONCAT(jetCommandRegistered, __LINE__) = ::jet::tool::registerCommand(__VA_ARGS__)
