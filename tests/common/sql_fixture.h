// Raw SQLite access to a store file, for tests that shape a file as another tool or a modder would.
#pragma once

#include <string>

namespace mp::test {

/// Runs the statements on the file through a connection of its own; "" on success, else why not.
std::string sqlExec(const std::string& file, const std::string& sql);
/// The one integer the query yields, or -1 when it cannot be run.
long long sqlCount(const std::string& file, const std::string& sql);

}  // namespace mp::test
