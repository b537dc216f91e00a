// The progress store: integer and float entries under text keys that survive restarts. Every write
// is committed to SQLite (WAL) before it returns; reads come from a cache loaded at open.
#pragma once

#include "platform/non_copyable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mp {

/// One store per run, used from the main thread only (not thread-safe). Never throws: a store fault
/// is logged and the run goes on with the values held in memory.
class ProgressStore : NonCopyable {
 public:
  struct Entry {
    std::string key;
    bool isFloat = false;
    int32_t i = 0;  ///< the value when !isFloat
    float f = 0;    ///< the value when isFloat
  };

  struct Options {
    /// false: a commit reaches the operating system before the write returns (survives a crash or
    /// kill of the game; a power cut may lose the last writes, never the file). true: also fsync on
    /// every commit (survives a power cut; a write then costs a disk flush).
    bool syncEveryWrite = false;
    /// How long open() waits for another game process that holds the file's write lock (two games
    /// starting together) before it gives up and runs in memory.
    int openWaitMs = 10000;
  };

  /// A store that lives only in this process; for tests and scenarios.
  static std::unique_ptr<ProgressStore> inMemory();
  /// Opens (creating it and DIR when missing) DIR/progress.db. The check of what the file holds and
  /// the creation of a fresh store run in one locked transaction, so two games starting together
  /// agree on one store. A file that is not a usable store of this or an older schema (garbage,
  /// truncated, zeroed, a newer schema, a table of another shape, a side file that is not a regular
  /// file) is moved aside to progress.db.corrupt-N or progress.db.newer-N, with one warning line
  /// naming both paths, and a fresh store is created holding every entry that could still be read
  /// from a file of ours. A row of an unknown form is left out with a warning. When nothing can be
  /// written, or another process holds the lock for longer than Options::openWaitMs, the store runs
  /// in memory with an error line. Never throws; never moves aside a sound store of ours.
  static std::unique_ptr<ProgressStore> open(const std::string& dataDir);
  static std::unique_ptr<ProgressStore> open(const std::string& dataDir, const Options& options);

  ~ProgressStore();

  /// The integer entry under key, or def when it is absent or a float entry.
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  /// The float entry under key, or def when it is absent or an integer entry.
  float getFloat(std::string_view key, float def = 0) const;
  /// Writes replace the entry, whatever its kind; committed before they return. A failed commit is
  /// logged as an error and the change is held for this run as pending; the next commit replays the
  /// pending changes only (never the whole cache, so what another process wrote meanwhile stays).
  void setInt(std::string_view key, int32_t v);
  void setFloat(std::string_view key, float v);
  bool hasKey(std::string_view key) const;
  /// The entry under key with its kind, if any.
  std::optional<Entry> entry(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();
  /// Every entry, sorted by key (byte order).
  std::vector<Entry> entries() const;

  /// The database file; empty when the store is in memory.
  const std::string& path() const { return path_; }
  bool isMemory() const { return db_ == nullptr; }

 private:
  struct Value {
    bool isFloat = false;
    int32_t i = 0;
    float f = 0;
  };
  using Cache = std::map<std::string, Value, std::less<>>;

  ProgressStore() = default;
  bool attach(sqlite3* db, const std::string& path);
  void put(std::string_view key, const Value& v);
  /// Commits the pending changes (one statement, or one transaction for several); on failure they
  /// stay pending and an error line names `what`.
  void flush(std::string_view what);
  int commitPending();
  void closeDb();

  Cache cache_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* removeAll_ = nullptr;
  /// Changes not yet in the file: an entry to write, or nullopt for one to delete. Empty unless a
  /// commit failed; the next commit writes exactly these.
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  /// A clear with nothing pending runs as one statement that empties the table.
  bool clearAll_ = false;
  std::string lastError_;  ///< why the last commit failed
};

/// The store that game code reads and writes; the engine sets it for each run. With no current
/// store, reads give the default and writes are dropped.
class Prefs {
 public:
  /// Does not take ownership; a store that is destroyed while current stops being current.
  static void setCurrent(ProgressStore* store);
  static ProgressStore* current();
  static int32_t getInt(std::string_view key, int32_t def = 0);
  static float getFloat(std::string_view key, float def = 0);
  static void setInt(std::string_view key, int32_t v);
  static void setFloat(std::string_view key, float v);
  static bool hasKey(std::string_view key);
  static void deleteKey(std::string_view key);
  static void deleteAll();
};

/// $XDG_DATA_HOME/motorpool when XDG_DATA_HOME is an absolute path, else ~/.local/share/motorpool;
/// empty when no home directory is known. Not created here: ProgressStore::open creates it.
std::string defaultDataDir();

}  // namespace mp
