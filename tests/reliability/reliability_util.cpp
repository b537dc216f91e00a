/*
 * Helpers for tests that damage or interrupt a progress store. stateOf() takes a snapshot by key,
 * and same() compares two of them exactly; the others drop privileges, check a database file and
 * read numeric settings.
 */
#include "reliability/reliability_util.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>

namespace mp::rel {

bool dropRoot() {
  if (geteuid() != 0) return true;
  // The group goes first: once the user is no longer root, the process may not change its group.
  return setgid(65534) == 0 && setuid(65534) == 0;
}

std::string integrityCheck(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    // A failed open can still return a handle that needs closing; its message is copied before
    // that.
    sqlite3_close(db);
    return "cannot open: " + why;
  }
  std::string verdict;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!verdict.empty()) verdict += "; ";
      verdict += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
  } else {
    verdict = std::string("cannot check: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return verdict;
}

long envNumber(const char* name, long def) {
  const char* v = std::getenv(name);
  if (!v || !*v) return def;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // Trailing text rejects the whole value: "12x" gives def, not 12.
  return end && *end == 0 ? n : def;
}

StoreState stateOf(const ProgressStore& s) {
  StoreState out;
  for (auto& e : s.entries()) out[e.key] = e;
  return out;
}

bool same(const StoreState& a, const StoreState& b) {
  if (a.size() != b.size()) return false;
  // Maps iterate in key order, so equal stores match pair by pair.
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    const auto &x = ia->second, &y = ib->second;
    if (ia->first != ib->first || x.isFloat != y.isFloat) return false;
    // Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself.
    if (x.isFloat ? std::bit_cast<uint32_t>(x.f) != std::bit_cast<uint32_t>(y.f) : x.i != y.i) return false;
  }
  return true;
}

}  // namespace mp::rel
