#pragma once
// Whether the engine of this build lets an open database see what another
// handle (another desk) committed since: the tests of several desks on one
// file check the application's part of that only where the engine does its
// own. Uses the engine alone (no Qt), for the end-to-end probe as well.

#include <string>

namespace orvane::test {

// Works on `scratch`, a writable copy of a database holding table tablep
// with at least one row; the copy is changed. True when a handle opened
// before another handle's update reads the updated value afterwards.
bool engineNoticesOtherCommits(const std::string &scratch);

} // namespace orvane::test
