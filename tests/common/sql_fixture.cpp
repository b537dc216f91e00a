/*
 * Runs raw SQL on a file through SQLite's C API, with a connection opened and closed in each call.
 */
#include "common/sql_fixture.h"

#include <sqlite3.h>

namespace mp::test {

std::string sqlExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string why;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : "cannot open";
  } else if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db);
  }
  // Also needed after a failed open, which can still leave a handle. The error text is copied into
  // why first, since it belongs to the connection.
  sqlite3_close(db);
  return why;
}

long long sqlCount(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  long long n = -1;
  // Read-only, so a missing file gives -1 instead of being created.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      n = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

}  // namespace mp::test
