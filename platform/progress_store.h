// The progress store: integer and float entries under text keys that survive restarts. Every write
// is committed to SQLite (WAL) before it returns; reads come from a cache loaded at open.
#pragma once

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
class ProgressStore {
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
  };

  /// A store that lives only in this process; for tests and scenarios.
  static std::unique_ptr<ProgressStore> inMemory();
  /// Opens (creating it and DIR when missing) DIR/progress.db. A file that is not a readable store
  /// of this or an older schema (garbage, truncated, zeroed, a newer schema) is moved aside to
  /// progress.db.corrupt-N or progress.db.newer-N, with one warning line naming both paths, and a
  /// fresh store is created. When nothing can be written, or the file is locked by another process,
  /// the store runs in memory with an error line. Never throws; never moves aside a file it could
  /// not tell apart from a good one.
  static std::unique_ptr<ProgressStore> open(const std::string& dataDir);
  static std::unique_ptr<ProgressStore> open(const std::string& dataDir, const Options& options);

  ~ProgressStore();
  ProgressStore(const ProgressStore&) = delete;
  ProgressStore& operator=(const ProgressStore&) = delete;

  /// The integer entry under key, or def when it is absent or a float entry.
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  /// The float entry under key, or def when it is absent or an integer entry.
  float getFloat(std::string_view key, float def = 0) const;
  /// Writes replace the entry, whatever its kind; committed before they return. A failed commit is
  /// logged as an error and the value is still held for this run (and written by the next commit
  /// that succeeds).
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
  void commitPut(std::string_view key, const Value& v);
  void commitDelete(std::string_view key);
  void commitDeleteAll();
  bool resync();
  void writeFailed(std::string_view what);
  void closeDb();

  Cache cache_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* removeAll_ = nullptr;
  /// A commit failed: the file lags the cache, so the next commit rewrites it from the cache.
  bool lagging_ = false;
  std::string lastError_;  ///< why the last resync failed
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
