// Memo and OLE values ("long values").
//
// The row field holds a 12-byte header: a 32-bit word whose low 30 bits are
// the total length and whose top two bits give the storage (0x80 in the top
// byte: data inline after the header; 0x40: the whole value is one row of an
// LVAL page; 0x00: a chain of LVAL rows, each starting with a row pointer to
// the next), then the row pointer of the first LVAL row.
#pragma once

#include <cstdint>
#include <vector>

#include "page/pager.h"
#include "util/span.h"

namespace jet::lval {

// The stored bytes of a long value. Throws Corrupt when the header, the
// pointers or the chain contradict the file (a chain never loops and never
// yields more than the declared length).
std::vector<std::uint8_t> readLongValue(page::Pager &pager, util::ByteView field);

} // namespace jet::lval
