#include "platform/progress_store.h"

#include "platform/main_thread.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/log.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours, so that some other SQLite file in the data dir is never taken for a store.
constexpr int32_t kApplicationId = 0x4D505053;  // "MPPS"
// Bump on a change of the table layout, with a migration from every older version in open().
constexpr int kSchemaVersion = 1;
// Another game process may hold the file for a moment; waiting longer would stall a frame.
constexpr int kBusyTimeoutMs = 500;

enum Kind : int { kInt = 0, kFloat = 1 };

bool isCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string errorText(sqlite3* db, int rc) {
  return db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

/// Runs a statement that yields at most one integer (a pragma); returns the step's result code.
int queryInt(sqlite3* db, const char* sql, int64_t& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      out = sqlite3_column_int64(st, 0);
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out = 0;
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

/// What open() found in the file.
enum class Finding { Store, Empty, Corrupt, Newer, Unusable };

struct Probe {
  Finding finding = Finding::Unusable;
  std::string reason;  ///< why the file is corrupt or newer
  int rc = SQLITE_OK;  ///< the failing result code when unusable
  bool ours = false;   ///< the file carries our application id: its readable entries are carried over
};

/// The table as this game creates it, as SQLite keeps its text (from the name on, no semicolon).
constexpr const char* kTableSql =
    "CREATE TABLE entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
    " value"
    ") WITHOUT ROWID";

/// Whether the file holds our table and nothing else (no view in its place, no trigger, no other
/// columns): any other shape may refuse or undo the game's writes.
int checkShape(sqlite3* db, std::string& problem) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &st, nullptr);
  bool table = false;
  std::string other;
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(st, col);
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    std::string type = text(0), name = text(1), sql = text(2);
    if (type == "table" && name == "entries" && sql == kTableSql) {
      table = true;
    } else if (name == "entries") {
      problem = "its table of entries has another shape";
    } else if (other.empty()) {
      other = fmt::format("it holds an unknown {} \"{}\"", type, name);
    }
  }
  if (problem.empty()) problem = other;
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  if (!table && problem.empty()) problem = "it has no table of entries";
  return SQLITE_OK;
}

/// A damage report of the page check that concerns one row only (a value against a rule of the
/// table): such a row is left out when entries are read, and the file is otherwise sound.
bool isRowFault(const std::string& line) {
  return line.rfind("CHECK constraint failed", 0) == 0 || line.rfind("NULL value in", 0) == 0 ||
         line.rfind("NOT NULL constraint failed", 0) == 0;
}

Probe probe(sqlite3* db) {
  auto fail = [&](int rc) {
    return Probe{isCorruption(rc) ? Finding::Corrupt : Finding::Unusable, errorText(db, rc), rc};
  };
  int64_t appId = 0, version = 0, objects = 0;
  if (int rc = queryInt(db, "PRAGMA application_id", appId); rc != SQLITE_OK) return fail(rc);
  if (int rc = queryInt(db, "PRAGMA user_version", version); rc != SQLITE_OK) return fail(rc);
  if (int rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects); rc != SQLITE_OK) return fail(rc);
  if (appId == 0 && version == 0 && objects == 0) return {Finding::Empty, {}, SQLITE_OK};
  if (appId != kApplicationId) return {Finding::Corrupt, "not a progress store", SQLITE_OK};
  if (version > kSchemaVersion) {
    return {Finding::Newer, fmt::format("schema version {}, newer than this game's {}", version, kSchemaVersion),
            SQLITE_OK};
  }
  if (version < 1) return {Finding::Corrupt, fmt::format("unknown schema version {}", version), SQLITE_OK, true};

  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  std::string verdict;
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    const unsigned char* text = sqlite3_column_text(st, 0);
    std::string line = text ? reinterpret_cast<const char*>(text) : "";
    if (line == "ok" || isRowFault(line)) continue;
    if (!verdict.empty()) verdict += "; ";
    verdict += line;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail(rc == SQLITE_OK ? SQLITE_ERROR : rc);
  // The check reports a page it could not read among the damage it found; a failed read says
  // nothing about the file, and moving a good file aside for it would hide the player's progress.
  for (size_t at = verdict.find("error code="); at != std::string::npos; at = verdict.find("error code=", at + 1)) {
    int code = std::atoi(verdict.c_str() + at + 11);
    if (code != SQLITE_OK && !isCorruption(code)) return {Finding::Unusable, "cannot read it: " + verdict, code};
  }
  if (!verdict.empty()) return {Finding::Corrupt, "damaged: " + verdict, SQLITE_OK, true};
  std::string shape;
  if (int src = checkShape(db, shape); src != SQLITE_OK) return fail(src);
  if (!shape.empty()) return {Finding::Corrupt, shape, SQLITE_OK, true};
  return {Finding::Store, {}, SQLITE_OK, true};
}

/// Hands every entry to add; returns SQLITE_OK or the failing result code (the entries read before
/// the failure have been handed over). A row of an unknown form is counted in skipped.
template <class Add>
int loadEntries(sqlite3* db, Add&& add, int& skipped) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM entries", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    return rc;
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ProgressStore::Entry e;
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      ++skipped;
      continue;
    }
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    e.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    int64_t kind = sqlite3_column_int64(st, 1);
    int type = sqlite3_column_type(st, 2);
    if (kind == kInt && type == SQLITE_INTEGER) {
      int64_t v = sqlite3_column_int64(st, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        ++skipped;
        continue;
      }
      e.i = static_cast<int32_t>(v);
    } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      e.isFloat = true;
      double d = sqlite3_column_double(st, 2);
      // A double past the float range would be undefined to convert; it was never written by us.
      if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        ++skipped;
        continue;
      }
      e.f = static_cast<float>(d);
    } else if (kind == kFloat && type == SQLITE_NULL) {
      // SQLite keeps a NaN as NULL.
      e.isFloat = true;
      e.f = std::numeric_limits<float>::quiet_NaN();
    } else {
      ++skipped;
      continue;
    }
    add(std::move(e));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

/// Switches the file to its write-ahead log. The switch turns a read into a write, where SQLite
/// does not wait for a lock held elsewhere (waiting there could deadlock): a second game that
/// checks the fresh store under its lock at that moment would send this one to memory. Its check
/// is short, so the lock is waited for here, until the open's wait is over.
int useWriteAheadLog(sqlite3* db, std::chrono::steady_clock::time_point end) {
  for (int pauseMs = 1;; pauseMs = std::min(pauseMs * 2, 20)) {
    int rc = exec(db, "PRAGMA journal_mode=WAL");
    if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= end) return rc;
    sqlite3_sleep(pauseMs);
  }
}

/// The first free "<file>.<label>-N" (with no "-wal" beside it either).
std::string asideName(const std::string& file, const char* label) {
  for (int n = 1;; ++n) {
    std::string name = fmt::format("{}.{}-{}", file, label, n);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(name, ec)) && !fs::exists(fs::symlink_status(name + "-wal", ec))) return name;
  }
}

/// Moves the file and its write-ahead log aside, the log first: a log left beside a fresh file
/// would be replayed into it. The shared-memory index holds nothing durable and is removed, unless
/// it is not a regular file (then it goes aside too, as it was found).
bool moveAside(const std::string& file, const std::string& aside, std::string& why) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(file + "-wal", ec))) {
    fs::rename(file + "-wal", aside + "-wal", ec);
    if (ec) {
      why = ec.message();
      return false;
    }
  }
  if (fs::exists(fs::symlink_status(file, ec))) {
    fs::rename(file, aside, ec);
    if (ec) {
      why = ec.message();
      return false;
    }
  }
  const std::string shm = file + "-shm";
  auto shmStatus = fs::symlink_status(shm, ec);
  if (fs::is_regular_file(shmStatus)) {
    fs::remove(shm, ec);
  } else if (fs::exists(shmStatus)) {
    fs::rename(shm, aside + "-shm", ec);
    if (ec) {
      why = ec.message();
      return false;
    }
  }
  return true;
}

/// The first of the file's side files (log, index) that is there but is not a regular file; such a
/// one would block or fail every open of the store.
///
/// Another game's SQLite creates and removes these files at any moment: the entry itself is looked
/// at first, and its target only when it is a link, so that a file created between two looks is
/// never taken for a bad one.
std::string badSideFile(const std::string& file) {
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    auto link = fs::symlink_status(file + suffix, ec);
    if (!fs::exists(link) || fs::is_regular_file(link)) continue;
    if (fs::is_symlink(link) && fs::is_regular_file(fs::status(file + suffix, ec))) continue;
    return file + suffix;
  }
  return {};
}

void closeQuietly(sqlite3* db) {
  if (db) sqlite3_close_v2(db);
}

/// Faults that mean "may not write here" rather than a bad file or a busy one.
bool isPermissionFault(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM;
}

/// Faults of a full disk: even a read of a store in WAL mode first writes its shared-memory index.
bool isFullDiskFault(int rc) {
  return (rc & 0xff) == SQLITE_FULL || rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_SHMSIZE ||
         rc == SQLITE_IOERR_TRUNCATE;
}

std::string fileUri(const std::string& file) {
  std::string uri = "file:";
  for (unsigned char c : file) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri + "?immutable=1";
}

/// Reads a store that this process may not write (nor create its log and index beside). Only when
/// no write-ahead log lies beside it (an immutable read would not see what that log holds), unless
/// that log is known to be unreadable anyway (ignoreLog).
template <class Add>
bool readImmutable(const std::string& file, Add&& add, int& skipped, bool ignoreLog = false) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return false;
  if (!ignoreLog && fs::exists(file + "-wal", ec)) {
    if (!fs::is_regular_file(file + "-wal", ec) || fs::file_size(file + "-wal", ec) > 0) return false;
  }
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(fileUri(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK &&
            probe(db).finding == Finding::Store && loadEntries(db, add, skipped) == SQLITE_OK;
  closeQuietly(db);
  return ok;
}

ProgressStore* gCurrent = nullptr;

}  // namespace

std::unique_ptr<ProgressStore> ProgressStore::inMemory() { return std::unique_ptr<ProgressStore>(new ProgressStore()); }

std::unique_ptr<ProgressStore> ProgressStore::open(const std::string& dataDir) { return open(dataDir, Options{}); }

std::unique_ptr<ProgressStore> ProgressStore::open(const std::string& dataDir, const Options& options) {
  auto store = inMemory();
  const std::string file = dataDir.empty() ? std::string() : (fs::path(dataDir) / "progress.db").string();
  // Entries read from a file of ours that was set aside, for the fresh store.
  std::vector<Entry> carried;
  int carriedSkipped = 0;
  int skipped = 0;
  auto add = [&](Entry&& e) { store->cache_.insert_or_assign(std::move(e.key), Value{e.isFloat, e.i, e.f}); };
  // Ends the attempt: the run goes on in memory. A file that is only unwritable is still read, so
  // the player sees their progress.
  auto inMemoryAfter = [&](const std::string& problem, int rc = SQLITE_OK) {
    bool read = (isPermissionFault(rc) || isFullDiskFault(rc)) && readImmutable(file, add, skipped);
    if (!read) {
      store->cache_.clear();
      for (auto& e : carried) add(Entry(e));
    }
    Log::error(fmt::format("progress store {}; {}changes are kept in memory for this run only", problem,
                           read ? "its entries were read, " : ""));
    return std::move(store);
  };
  if (dataDir.empty()) return inMemoryAfter("has no data directory");

  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (!fs::is_directory(dataDir, ec)) {
    return inMemoryAfter(
        fmt::format("cannot use data directory \"{}\" ({})", dataDir, ec ? ec.message() : "not a directory"));
  }

  auto carry = [&](Entry&& e) { carried.push_back(std::move(e)); };
  // Sets the file found aside (with what could be read from it) and says so in one warning.
  auto setAside = [&](const std::string& reason, const char* label) -> std::optional<std::unique_ptr<ProgressStore>> {
    std::string aside = asideName(file, label);
    std::string why;
    if (!moveAside(file, aside, why)) {
      return inMemoryAfter(
          fmt::format("cannot use \"{}\" ({}) nor move it aside to \"{}\" ({})", file, reason, aside, why));
    }
    std::string kept;
    if (!carried.empty()) kept = fmt::format(" with the {} entries that could be read", carried.size());
    if (carriedSkipped > 0) kept += fmt::format(" (left out {} entries of an unknown form)", carriedSkipped);
    Log::warning(fmt::format(
        "progress store \"{}\" could not be used ({}); moved it to \"{}\" and started a fresh store{}", file, reason,
        aside, kept));
    return std::nullopt;
  };

  // Another game's lock is waited for this long in all, from here.
  const auto waitEnd =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(options.openWaitMs, kBusyTimeoutMs));
  // At most two rounds: the file as found, then a fresh one after moving the found one aside.
  for (int round = 0; round < 2; ++round) {
    auto status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
      return inMemoryAfter(fmt::format("cannot use \"{}\" (not a regular file)", file));
    }
    // A log or index that is not a file would block or fail SQLite; the main file is still read.
    if (std::string side = badSideFile(file); !side.empty()) {
      if (round > 0) return inMemoryAfter(fmt::format("cannot use \"{}\" (not a regular file)", side));
      readImmutable(file, carry, carriedSkipped, true);
      if (auto done = setAside(fmt::format("\"{}\" is not a regular file", side), "corrupt")) return std::move(*done);
      continue;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
      std::string why = errorText(db, rc);
      closeQuietly(db);
      return inMemoryAfter(fmt::format("cannot open \"{}\" ({})", file, why), rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another game starting at the same moment holds the lock while it checks or creates the store.
    sqlite3_busy_timeout(db, std::max(options.openWaitMs, kBusyTimeoutMs));
    // Until the file is known to be a store, closing must not write the log back into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    auto fail = [&](const char* doing, int frc) {
      std::string why = errorText(db, frc);
      if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
      closeQuietly(db);
      if ((frc & 0xff) == SQLITE_BUSY) why += ", held by another process";
      return inMemoryAfter(fmt::format("cannot {} \"{}\" ({})", doing, file, why), frc);
    };

    // The check and the creation run under the write lock: another process's half-made store is
    // never seen, and two processes never both create one.
    Probe found;
    if (int brc = exec(db, "BEGIN IMMEDIATE"); brc != SQLITE_OK) {
      if (!isCorruption(brc)) return fail(isPermissionFault(brc) || isFullDiskFault(brc) ? "write" : "lock", brc);
      found = {Finding::Corrupt, errorText(db, brc), brc};
    } else {
      found = probe(db);
    }
    if (found.finding == Finding::Unusable) {
      return fail(isPermissionFault(found.rc) || isFullDiskFault(found.rc) ? "write" : "read", found.rc);
    }
    if (found.finding == Finding::Corrupt || found.finding == Finding::Newer) {
      // What can still be read from a file of ours goes into the fresh store.
      if (found.ours && round == 0) loadEntries(db, carry, carriedSkipped);
      if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
      closeQuietly(db);
      if (round > 0) return inMemoryAfter(fmt::format("cannot create \"{}\" ({})", file, found.reason));
      if (auto done = setAside(found.reason, found.finding == Finding::Newer ? "newer" : "corrupt")) {
        return std::move(*done);
      }
      continue;
    }
    if (found.finding == Finding::Empty) {
      std::string create = fmt::format("CREATE TABLE IF NOT EXISTS {}; PRAGMA application_id={}; PRAGMA user_version={};",
                                       kTableSql + std::string_view("CREATE TABLE ").size(), kApplicationId,
                                       kSchemaVersion);
      if (int crc = exec(db, create.c_str()); crc != SQLITE_OK) return fail("create", crc);
    }
    // Another game may have made the fresh store in the meantime: its entries win.
    if (!carried.empty()) {
      sqlite3_stmt* ins = nullptr;
      int irc = sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO entries(key, kind, value) VALUES(?1, ?2, ?3)", -1,
                                   &ins, nullptr);
      for (auto it = carried.begin(); irc == SQLITE_OK && it != carried.end(); ++it) {
        sqlite3_bind_text(ins, 1, it->key.data(), static_cast<int>(it->key.size()), SQLITE_STATIC);
        sqlite3_bind_int(ins, 2, it->isFloat ? kFloat : kInt);
        if (it->isFloat) {
          sqlite3_bind_double(ins, 3, static_cast<double>(it->f));
        } else {
          sqlite3_bind_int(ins, 3, it->i);
        }
        irc = sqlite3_step(ins) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_reset(ins);
      }
      sqlite3_finalize(ins);
      if (irc != SQLITE_OK) return fail("create", irc);
    }
    if (int lrc = loadEntries(db, add, skipped); lrc != SQLITE_OK) return fail("read", lrc);
    if (int crc = exec(db, "COMMIT"); crc != SQLITE_OK) return fail("create", crc);
    if (sqlite3_db_readonly(db, "main") == 1) return fail("write", SQLITE_READONLY);

    if (int wrc = useWriteAheadLog(db, waitEnd); wrc != SQLITE_OK) return fail("write", wrc);
    exec(db, options.syncEveryWrite ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!store->attach(db, file)) {
      std::string why = errorText(db, sqlite3_errcode(db));
      store->closeDb();
      return inMemoryAfter(fmt::format("cannot prepare \"{}\" ({})", file, why));
    }
    if (skipped > 0) {
      Log::warning(fmt::format("progress store \"{}\": left out {} entries of an unknown form", file, skipped));
    }
    return store;
  }
  return inMemoryAfter(fmt::format("cannot create \"{}\"", file));
}

bool ProgressStore::attach(sqlite3* db, const std::string& path) {
  db_ = db;
  path_ = path;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  auto prepare = [&](const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
  };
  return prepare("INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                 &upsert_) &&
         prepare("DELETE FROM entries WHERE key = ?1", &remove_) && prepare("DELETE FROM entries", &removeAll_);
}

void ProgressStore::closeDb() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  sqlite3_finalize(removeAll_);
  upsert_ = remove_ = removeAll_ = nullptr;
  closeQuietly(db_);
  db_ = nullptr;
  path_.clear();
}

ProgressStore::~ProgressStore() {
  if (db_ && (!pending_.empty() || clearAll_) && commitPending() != SQLITE_OK) {
    Log::error(fmt::format("progress store \"{}\": could not write the changes held since a failed write ({}); "
                           "they are lost",
                           path_, lastError_));
  }
  closeDb();
  if (gCurrent == this) gCurrent = nullptr;
}

int32_t ProgressStore::getInt(std::string_view key, int32_t def) const {
  auto it = cache_.find(key);
  return it != cache_.end() && !it->second.isFloat ? it->second.i : def;
}

float ProgressStore::getFloat(std::string_view key, float def) const {
  auto it = cache_.find(key);
  return it != cache_.end() && it->second.isFloat ? it->second.f : def;
}

bool ProgressStore::hasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

std::optional<ProgressStore::Entry> ProgressStore::entry(std::string_view key) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return Entry{it->first, it->second.isFloat, it->second.i, it->second.f};
}

std::vector<ProgressStore::Entry> ProgressStore::entries() const {
  std::vector<Entry> out;
  out.reserve(cache_.size());
  for (const auto& [key, v] : cache_) out.push_back(Entry{key, v.isFloat, v.i, v.f});
  return out;
}

void ProgressStore::setInt(std::string_view key, int32_t v) { put(key, Value{false, v, 0}); }
void ProgressStore::setFloat(std::string_view key, float v) { put(key, Value{true, 0, v}); }

void ProgressStore::put(std::string_view key, const Value& v) {
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    cache_.emplace(std::string(key), v);
  } else {
    it->second = v;
  }
  if (!db_) return;
  pending_.insert_or_assign(std::string(key), v);
  flush(fmt::format("\"{}\"", key));
}

void ProgressStore::deleteKey(std::string_view key) {
  auto it = cache_.find(key);
  if (it != cache_.end()) cache_.erase(it);
  if (!db_) return;
  pending_.insert_or_assign(std::string(key), std::nullopt);
  flush(fmt::format("the removal of \"{}\"", key));
}

void ProgressStore::deleteAll() {
  if (db_) {
    if (pending_.empty()) {
      // Nothing held back: the table is emptied in one statement, rows left out at open included.
      clearAll_ = true;
    }
    // Should that fail, what is held is the removal of every entry this run knew of, so that a
    // replay never erases what another process wrote meanwhile.
    for (const auto& [key, v] : cache_) pending_.insert_or_assign(key, std::nullopt);
  }
  cache_.clear();
  if (!db_) return;
  flush("the removal of all entries");
}

namespace {

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than "".
void bindKey(sqlite3_stmt* st, std::string_view key) {
  sqlite3_bind_text(st, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

int bindValue(sqlite3_stmt* st, bool isFloat, int32_t i, float f) {
  sqlite3_bind_int(st, 2, isFloat ? kFloat : kInt);
  return isFloat ? sqlite3_bind_double(st, 3, static_cast<double>(f)) : sqlite3_bind_int(st, 3, i);
}

/// Steps a statement that returns no rows, leaves it ready for reuse and returns the step's code.
int run(sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int ProgressStore::commitPending() {
  auto one = [&](const std::string& key, const std::optional<Value>& v) {
    if (!v) {
      bindKey(remove_, key);
      return run(remove_);
    }
    bindKey(upsert_, key);
    bindValue(upsert_, v->isFloat, v->i, v->f);
    return run(upsert_);
  };
  int rc = SQLITE_OK;
  if (clearAll_ && pending_.empty()) {
    rc = run(removeAll_);
  } else if (!clearAll_ && pending_.size() == 1) {
    rc = one(pending_.begin()->first, pending_.begin()->second);
  } else {
    // One transaction, so that the file holds either none or all of what was held back.
    rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && clearAll_) rc = run(removeAll_);
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) rc = one(it->first, it->second);
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
  }
  if (rc != SQLITE_OK) {
    // Kept for the caller's message: the rollback replaces the connection's error.
    lastError_ = errorText(db_, rc);
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    return rc;
  }
  pending_.clear();
  clearAll_ = false;
  return SQLITE_OK;
}

void ProgressStore::flush(std::string_view what) {
  if (commitPending() == SQLITE_OK) return;
  // A clear that failed is held as the removal of the entries it knew of (already in pending_).
  clearAll_ = false;
  Log::error(fmt::format("progress store \"{}\": could not write {} ({}); the change is kept for this run", path_,
                         what, lastError_));
}

void Prefs::setCurrent(ProgressStore* store) { gCurrent = store; }
ProgressStore* Prefs::current() { return gCurrent; }
int32_t Prefs::getInt(std::string_view key, int32_t def) { MainThread::check(); return gCurrent ? gCurrent->getInt(key, def) : def; }
float Prefs::getFloat(std::string_view key, float def) { MainThread::check(); return gCurrent ? gCurrent->getFloat(key, def) : def; }
void Prefs::setInt(std::string_view key, int32_t v) { MainThread::check();
  if (gCurrent) gCurrent->setInt(key, v);
}
void Prefs::setFloat(std::string_view key, float v) { MainThread::check();
  if (gCurrent) gCurrent->setFloat(key, v);
}
bool Prefs::hasKey(std::string_view key) { MainThread::check(); return gCurrent && gCurrent->hasKey(key); }
void Prefs::deleteKey(std::string_view key) { MainThread::check();
  if (gCurrent) gCurrent->deleteKey(key);
}
void Prefs::deleteAll() { MainThread::check();
  if (gCurrent) gCurrent->deleteAll();
}

std::string defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "motorpool").string();
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    struct passwd pw{};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) home = found->pw_dir;
  }
  if (home.empty()) return {};
  return (fs::path(home) / ".local" / "share" / "motorpool").string();
}

}  // namespace mp
