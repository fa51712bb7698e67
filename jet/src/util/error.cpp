/*
 * Gives each ErrorCode its enumerator name as a string literal, so the returned pointer never
 * dangles.
 */
#include "jet/error.h"

namespace jet {

const char *errorCodeName(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Io: return "Io";
    case ErrorCode::NotFound: return "NotFound";
    case ErrorCode::Unsupported: return "Unsupported";
    case ErrorCode::Encrypted: return "Encrypted";
    case ErrorCode::Corrupt: return "Corrupt";
    case ErrorCode::Syntax: return "Syntax";
    case ErrorCode::NoSuchTable: return "NoSuchTable";
    case ErrorCode::NoSuchColumn: return "NoSuchColumn";
    case ErrorCode::NoCurrentRow: return "NoCurrentRow";
    case ErrorCode::ReadOnly: return "ReadOnly";
    case ErrorCode::Locked: return "Locked";
    case ErrorCode::Required: return "Required";
    case ErrorCode::ZeroLength: return "ZeroLength";
    case ErrorCode::TooLong: return "TooLong";
    case ErrorCode::Conversion: return "Conversion";
    case ErrorCode::DuplicateKey: return "DuplicateKey";
    case ErrorCode::IndexUnsupported: return "IndexUnsupported";
    case ErrorCode::Internal: return "Internal";
    case ErrorCode::Busy: return "Busy";
    case ErrorCode::Conflict: return "Conflict";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    // With no default case, compilers can warn about an enumerator left out of the switch.
    return "Unknown";
}

} // namespace jet
