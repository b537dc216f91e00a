// File bytes and forked children, for tests of what survives crashes and bad files.
#pragma once

#include <functional>
#include <string>

namespace mp::test {

/// The whole file, or "" when it cannot be read.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

/// Runs body in a forked child and returns its exit status (or 128 + the signal that ended it).
/// The child never returns into the test framework.
int inChild(const std::function<int()>& body);

}  // namespace mp::test
