// jet: a reader and writer for Microsoft Access (Jet 3 / Jet 4) .mdb files.
//
// The whole public API of the engine lives in this folder. It has no
// dependency beyond the C++20 standard library.
//
// Contract in short:
//   * Every failure is reported by throwing jet::Error, which carries a
//     stable ErrorCode and a one-line English text. No other exception type
//     leaves the library (std::bad_alloc aside).
//   * A bad, truncated or hostile file gives an Error, never a crash, a hang
//     or a read outside the file. A refused write leaves the file unchanged.
//   * Text crosses the API as UTF-8 std::string.
//   * A Database object is used from one thread at a time.
#pragma once

#include "jet/error.h"
#include "jet/value.h"
#include "jet/schema.h"
#include "jet/database.h"
#include "jet/recordset.h"
