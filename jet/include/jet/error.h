#pragma once

#include <stdexcept>
#include <string>

namespace jet {

// Stable codes: callers (and the user interface) branch on these, never on
// the text.
enum class ErrorCode {
    Io = 1,              // the operating system refused a read, write, sync or lock
    NotFound,            // the file does not exist
    Unsupported,         // not a Jet 3 / Jet 4 file (e.g. .accdb), or a feature we do not handle
    Encrypted,           // database password or encoded pages
    Corrupt,             // the file contradicts the format
    Syntax,              // a statement we do not understand
    NoSuchTable,
    NoSuchColumn,
    NoCurrentRow,        // move/read/update/delete with no current row
    ReadOnly,            // write on a database opened read-only, or a read-only file/folder
    Locked,              // kept for callers; a lock held elsewhere is now reported as Busy
    Required,            // NULL in a required column
    ZeroLength,          // "" in a text column that does not allow zero-length text
    TooLong,             // text longer than the column
    Conversion,          // text that does not convert to the column's type
    DuplicateKey,        // a unique index already holds the key
    IndexUnsupported,    // the table has an index we cannot maintain: writes refused
    Internal,
    Busy,                // another process kept the file locked past the wait: try again
    Conflict,            // the row changed since the caller read it (see Database::updateIfUnchanged)
};

// Short English name of a code, e.g. "Corrupt".
const char *errorCodeName(ErrorCode code);

class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const std::string &text)
        : std::runtime_error(text), code_(code) {}
    ErrorCode code() const noexcept { return code_; }
    // The one-line description (same as what()).
    std::string text() const { return what(); }

private:
    ErrorCode code_;
};

} // namespace jet
