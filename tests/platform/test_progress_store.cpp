/*
 * Checks a store that keeps named ints and floats in an SQLite file, and the static Prefs calls
 * that forward to whichever store is current. Tests typically write through one store, let its
 * scope end so the file is closed, then reopen the directory and compare both the values and the
 * captured log lines. Faults are prepared from outside, with raw SQL, odd files, permissions,
 * locks and child processes. The expected outcome is one of three: the file is used in place, it
 * is set aside with one warning and a fresh store begins, or the store runs in memory with one
 * error.
 */
#include "platform/progress_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "common/fixture_io.h"
#include "common/sql_fixture.h"

namespace mp {
namespace {

namespace fs = std::filesystem;
using test::capturedAt;
using test::inChild;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Gives each test its own directory and an empty log capture. The current store behind Prefs is
// global, so it is unset afterwards and cannot leak into the next test.
class ProgressStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::clearCapture(); }
  void TearDown() override { Prefs::setCurrent(nullptr); }
  test::QuietLog quiet;
  TempDir dir{"mp_store_test"};
};

// Compares bits so that 0.0 and -0.0 count as different, which == would not notice. Two NaNs match
// whatever their payload bits, so only being NaN has to survive.
bool sameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b)); }

TEST_F(ProgressStoreTest, ValuesRoundTripExactlyInMemoryAndThroughTheFile) {
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"Zero", 0}, {"One", 1}, {"MinusOne", -1},
      {"Min", std::numeric_limits<int32_t>::min()}, {"Max", std::numeric_limits<int32_t>::max()}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"F0", 0.0f},
      {"FNegZero", -0.0f},
      {"FWhole", 3.0f},  // a whole number must stay a float entry
      {"FHalf", 0.5f},
      {"FThird", 1.0f / 3.0f},
      {"FDenorm", std::numeric_limits<float>::denorm_min()},
      {"FMax", std::numeric_limits<float>::max()},
      {"FLowest", std::numeric_limits<float>::lowest()},
      {"FInf", std::numeric_limits<float>::infinity()},
      {"FNegInf", -std::numeric_limits<float>::infinity()},
      {"FNaN", std::numeric_limits<float>::quiet_NaN()}};

  // The fallback 12345 is not among the stored values, so a lost entry cannot pass by reading as
  // its default. The count at the end catches entries that should not be there.
  auto check = [&](const ProgressStore& s, const char* where) {
    SCOPED_TRACE(where);
    for (const auto& [k, v] : ints) EXPECT_EQ(s.getInt(k, 12345), v) << k;
    for (const auto& [k, v] : floats) EXPECT_TRUE(sameFloat(s.getFloat(k, 12345.f), v)) << k << " read " << s.getFloat(k);
    EXPECT_EQ(s.entries().size(), ints.size() + floats.size());
  };
  auto fill = [&](ProgressStore& s) {
    for (const auto& [k, v] : ints) s.setInt(k, v);
    for (const auto& [k, v] : floats) s.setFloat(k, v);
  };

  auto mem = ProgressStore::inMemory();
  EXPECT_TRUE(mem->isMemory());
  EXPECT_TRUE(mem->path().empty());
  fill(*mem);
  check(*mem, "in memory");

  {
    // The store lives in its own block because it must be closed before the same directory is
    // opened again below.
    auto file = ProgressStore::open(dir.path());
    ASSERT_FALSE(file->isMemory());
    EXPECT_EQ(file->path(), dir.file());
    fill(*file);
    check(*file, "file, same run");
  }
  auto reopened = ProgressStore::open(dir.path());
  check(*reopened, "file, reopened");
  EXPECT_TRUE(capturedAt(LogLevel::Warning).empty());
  EXPECT_TRUE(capturedAt(LogLevel::Error).empty());
}

TEST_F(ProgressStoreTest, AbsentEntriesReadAsTheDefault) {
  auto s = ProgressStore::open(dir.path());
  EXPECT_EQ(s->getInt("UnlockedLevels"), 0);
  EXPECT_EQ(s->getInt("UnlockedLevels", 7), 7);
  EXPECT_EQ(s->getFloat("MusicVolume"), 0.f);
  EXPECT_EQ(s->getFloat("MusicVolume", 1.f), 1.f);
  EXPECT_FALSE(s->hasKey("UnlockedLevels"));
  EXPECT_FALSE(s->entry("UnlockedLevels").has_value());
  // Reading with a default must not create the entry, so the store is still empty after all the
  // reads above.
  EXPECT_TRUE(s->entries().empty());
}

TEST_F(ProgressStoreTest, AnEntryOfOneKindReadsAsTheDefaultOfTheOther) {
  struct Case {
    const char* name;
    std::function<void(ProgressStore&)> write;
    std::optional<int32_t> asInt;  // nullopt: reads as the int default
    std::optional<float> asFloat;  // nullopt: reads as the float default
  };
  // An entry has one kind, set by the last write to its key, and there is no conversion between
  // kinds. A float 2.0 read as an int gives the default, not 2.
  const std::vector<Case> cases = {
      {"int read as float", [](ProgressStore& s) { s.setInt("K", 5); }, 5, std::nullopt},
      {"float read as int", [](ProgressStore& s) { s.setFloat("K", 0.25f); }, std::nullopt, 0.25f},
      {"whole float read as int", [](ProgressStore& s) { s.setFloat("K", 2.0f); }, std::nullopt, 2.0f},
      {"int rewritten as float", [](ProgressStore& s) { s.setInt("K", 5); s.setFloat("K", 1.5f); }, std::nullopt, 1.5f},
      {"float rewritten as int", [](ProgressStore& s) { s.setFloat("K", 1.5f); s.setInt("K", 9); }, 9, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the key "K", so each one needs a directory of its own.
    TempDir d;
    auto expect = [&](const ProgressStore& s) {
      EXPECT_TRUE(s.hasKey("K"));
      // The fallbacks -77 and -7.5 occur in no case, which tells a default apart from a stored or
      // converted value.
      EXPECT_EQ(s.getInt("K", -77), c.asInt.value_or(-77));
      EXPECT_EQ(s.getFloat("K", -7.5f), c.asFloat.value_or(-7.5f));
      ASSERT_TRUE(s.entry("K").has_value());
      EXPECT_EQ(s.entry("K")->isFloat, c.asFloat.has_value());
    };
    {
      auto s = ProgressStore::open(d.path());
      c.write(*s);
      expect(*s);
    }
    // The second check runs on a reopened store, so the kind must have been written to the file
    // along with the value.
    expect(*ProgressStore::open(d.path()));
  }
}

TEST_F(ProgressStoreTest, KeysAreStoredLiterally) {
  // The key with a NUL inside is built with its length, 3 + 1 + 6 = 10, because a plain literal
  // would end at the NUL. In the non-ASCII key the literal is split before the "e", which would
  // otherwise be read as another hex digit of the escape.
  const std::vector<std::string> keys = {
      "it's",
      "a\"b",
      "semi;colon",
      "x'); DROP TABLE entries; --",
      "' OR '1'='1",
      "UnlockedLevels; DELETE FROM entries",
      "a%",  // a LIKE pattern must not match "ab"
      "ab",
      "a_",
      "",
      std::string("nul\0inside", 10),
      "Gr\xC3\xB6\xC3\x9F" "e",
      std::string(5000, 'k'),
  };
  {
    auto s = ProgressStore::open(dir.path());
    // Each key gets a value of its own, from 100 upwards, so two keys that were mixed up would
    // show in the final loop.
    for (size_t i = 0; i < keys.size(); ++i) s->setInt(keys[i], static_cast<int32_t>(i) + 100);
    s->deleteKey("a%");
    EXPECT_FALSE(s->hasKey("a%"));
    EXPECT_FALSE(s->hasKey("nul"));  // the key is not cut at the NUL
  }
  auto s = ProgressStore::open(dir.path());
  std::vector<std::string> expected;
  for (const auto& k : keys) {
    if (k != "a%") expected.push_back(k);
  }
  // entries() is compared as a sequence, so it must return keys in the byte order of std::string,
  // with the empty key first.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> got;
  for (const auto& e : s->entries()) got.push_back(e.key);
  EXPECT_EQ(got, expected);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != "a%") {
      EXPECT_EQ(s->getInt(keys[i], -1), static_cast<int32_t>(i) + 100) << i;
    }
  }
}

TEST_F(ProgressStoreTest, DeletionsLastAcrossReopen) {
  {
    auto s = ProgressStore::open(dir.path());
    s->setInt("Cash", 3);
    s->setInt("Gold", 7);
    s->setFloat("MusicVolume", 0.5f);
    s->deleteKey("Gold");
    // Deleting a key that does not exist must leave the other entries alone.
    s->deleteKey("NeverWritten");
  }
  {
    auto s = ProgressStore::open(dir.path());
    EXPECT_EQ(s->getInt("Cash", -1), 3);
    EXPECT_FALSE(s->hasKey("Gold"));
    EXPECT_EQ(s->getFloat("MusicVolume", -1.f), 0.5f);
    s->deleteAll();
    EXPECT_TRUE(s->entries().empty());
    // Written after the clear, so the last reopen shows that deleteAll reached the file and did
    // not swallow the write that followed it.
    s->setInt("AfterClear", 1);
  }
  auto s = ProgressStore::open(dir.path());
  ASSERT_EQ(s->entries().size(), 1u);
  EXPECT_EQ(s->entries()[0].key, "AfterClear");
}

TEST_F(ProgressStoreTest, AWriteSurvivesSigkillRightAfterItReturns) {
  // The child writes, reports one byte and then sleeps for good, so its store is never closed in
  // the normal way. Its exit codes 3 and 4 mark a setup that failed before the report.
  test::PipedChild child = test::forkPiped([&](int ready) {
    auto s = ProgressStore::open(dir.path());
    if (s->isMemory()) _exit(3);
    for (int i = 0; i < 50; ++i) s->setInt("Filler" + std::to_string(i), i);
    s->setFloat("SoundsVolume", 0.25f);
    s->setInt("UnlockedLevels", 42);
    char c = 'w';
    // Sent only after the last set call has returned, so the parent cannot kill the child halfway
    // through a write.
    if (write(ready, &c, 1) != 1) _exit(4);
    for (;;) pause();
  });
  ASSERT_GE(child.pid, 0);
  char c = 0;
  // If the child exits early the pipe closes and read returns 0, which fails here instead of
  // hanging.
  ASSERT_EQ(read(child.fromChild, &c, 1), 1) << "the child exited before writing";
  close(child.fromChild);
  const pid_t pid = child.pid;
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting until the child is gone also means its file locks are released before the store is
  // reopened.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The killed writer never checkpointed: the values are only in the write-ahead log.
  ASSERT_TRUE(fs::exists(dir.file() + "-wal"));
  EXPECT_GT(fs::file_size(dir.file() + "-wal"), 0u);

  auto s = ProgressStore::open(dir.path());
  ASSERT_FALSE(s->isMemory());
  EXPECT_EQ(s->getInt("UnlockedLevels", -1), 42);
  EXPECT_EQ(s->getFloat("SoundsVolume", -1.f), 0.25f);
  EXPECT_EQ(s->getInt("Filler49", -1), 49);
  EXPECT_TRUE(capturedAt(LogLevel::Warning).empty());
}

/// A real store file with enough entries to span many pages.
std::string bigStoreBytes() {
  TempDir d;
  {
    // The block closes the store before the bytes are read. Until then, entries may still sit in
    // the write-ahead log and be missing from the main file.
    auto s = ProgressStore::open(d.path());
    for (int i = 0; i < 400; ++i) s->setInt("Entry" + std::to_string(i) + std::string(60, 'x'), i);
  }
  return readBytes(d.file());
}

std::string sqliteFileBytes(const char* sql) {
  TempDir d;
  sqlite3* db = nullptr;
  sqlite3_open(d.file().c_str(), &db);
  // An EXPECT is used because ASSERT macros return without a value and do not compile in a
  // function that returns a string.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closed before reading, so that the returned bytes are the finished file.
  sqlite3_close(db);
  return readBytes(d.file());
}

TEST_F(ProgressStoreTest, AnUnusableFileIsMovedAsideWithOneWarningAndAFreshStoreStarts) {
  const std::string big = bigStoreBytes();
  // More than eight pages of 4096 bytes, so that cutting the file in half leaves the header whole
  // but loses pages of data.
  ASSERT_GT(big.size(), 8u * 4096u);
  // A store written by a later version: recognisable as ours, but not to be read or overwritten.
  std::string newer = sqliteFileBytes(
      "PRAGMA application_id=1297109075; PRAGMA user_version=99;"
      "CREATE TABLE entries2 (k TEXT PRIMARY KEY, v); INSERT INTO entries2 VALUES ('UnlockedLevels', 5);");
  // The label is the word put into the name of the file set aside: "corrupt" for what cannot be
  // used, "newer" for a later schema.
  struct Case {
    const char* name;
    std::string bytes;
    const char* label;
  };
  // An SQLite header is 100 bytes long, so the cut at 60 falls inside it.
  const std::vector<Case> cases = {
      {"garbage", "this is not a database, just some text that happens to be here\n", "corrupt"},
      {"zeroed", std::string(8192, '\0'), "corrupt"},
      {"cut inside the header", big.substr(0, 60), "corrupt"},
      {"truncated", big.substr(0, big.size() / 2), "corrupt"},
      {"another program's database", sqliteFileBytes("CREATE TABLE t(x); INSERT INTO t VALUES (1);"), "corrupt"},
      {"newer schema", newer, "newer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    Log::clearCapture();
    writeBytes(d.file(), c.bytes);
    // Something the game keeps aside from an earlier fault must not be overwritten.
    writeBytes(d.file() + "." + c.label + "-1", "older fault");
    // The number 1 is already taken by the file written above, so the next free name ends in 2.
    const std::string aside = d.file() + "." + c.label + "-2";
    {
      auto s = ProgressStore::open(d.path());
      ASSERT_FALSE(s->isMemory());
      EXPECT_TRUE(s->entries().empty());
      auto warnings = capturedAt(LogLevel::Warning);
      // One warning has to name both the original path and the new one, so that the player can
      // find the old file.
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].text.find("\"" + d.file() + "\""), std::string::npos) << warnings[0].text;
      EXPECT_NE(warnings[0].text.find("\"" + aside + "\""), std::string::npos) << warnings[0].text;
      EXPECT_TRUE(capturedAt(LogLevel::Error).empty());
      EXPECT_EQ(readBytes(aside), c.bytes) << "the file set aside must be the file as found";
      EXPECT_EQ(readBytes(d.file() + "." + c.label + "-1"), "older fault");
      // The fresh store must take writes, and the reopen below must find this one without a new
      // warning or a second move.
      s->setInt("UnlockedLevels", 2);
    }
    Log::clearCapture();
    auto again = ProgressStore::open(d.path());
    EXPECT_FALSE(again->isMemory());
    EXPECT_EQ(again->getInt("UnlockedLevels"), 2);
    EXPECT_TRUE(capturedAt(LogLevel::Warning).empty());
  }
}

TEST_F(ProgressStoreTest, AnEmptyFileIsAFreshStoreWithoutWarning) {
  // SQLite takes a file of zero bytes for an empty database, so this is not a case for setting
  // anything aside.
  writeBytes(dir.file(), "");
  auto s = ProgressStore::open(dir.path());
  EXPECT_FALSE(s->isMemory());
  s->setInt("A", 1);
  // Checks the whole capture, not just warnings, so a message at another level would fail too.
  EXPECT_TRUE(Log::captured().empty());
}

TEST_F(ProgressStoreTest, WhenNothingCanBeWrittenTheStoreRunsInMemoryWithAnError) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> dataDir;  // prepares the fault, returns the dir to open
  };
  // In the first case the database path is a directory with something in it. In the other two, a
  // plain file stands where a directory is needed, so the data directory cannot be created.
  const std::vector<Case> cases = {
      {"a directory where the file should be",
       [](const TempDir& d) {
         fs::create_directory(d.file());
         writeBytes(d.file() + "/keep", "mine");
         return d.path();
       }},
      {"a file where the data dir should be",
       [](const TempDir& d) {
         writeBytes(d.path() + "/plain", "mine");
         return d.path() + "/plain";
       }},
      {"a file where a parent of the data dir should be",
       [](const TempDir& d) {
         writeBytes(d.path() + "/plain", "mine");
         return d.path() + "/plain/sub/motorpool";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    Log::clearCapture();
    std::string dataDir = c.dataDir(d);
    auto s = ProgressStore::open(dataDir);
    EXPECT_TRUE(s->isMemory());
    EXPECT_TRUE(s->path().empty());
    // One error and no warning: the store gives up on the file instead of moving something out of
    // the way.
    EXPECT_EQ(capturedAt(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(capturedAt(LogLevel::Warning).empty());
    s->setInt("UnlockedLevels", 3);
    EXPECT_EQ(s->getInt("UnlockedLevels"), 3);
    // Nothing of the user's was touched.
    if (fs::is_directory(d.file())) {
      EXPECT_EQ(readBytes(d.file() + "/keep"), "mine");
    }
    if (fs::exists(d.path() + "/plain")) {
      EXPECT_EQ(readBytes(d.path() + "/plain"), "mine");
    }
  }
}

// Permission bits do not bind root, so as root the child gives up root first and opens the store
// as an unprivileged user; the directory is then unwritable to it whatever its mode.
TEST_F(ProgressStoreTest, AReadOnlyDataDirGivesAnInMemoryStoreThatStillReadsTheFile) {
  {
    auto s = ProgressStore::open(dir.path());
    s->setInt("UnlockedLevels", 6);
  }
  // A clean close leaves no write-ahead log behind, so the main file alone holds the entry before
  // the directory is made read-only.
  ASSERT_FALSE(fs::exists(dir.file() + "-wal"));
  chmod(dir.path().c_str(), 0555);
  chmod(dir.file().c_str(), 0444);
  const std::string before = readBytes(dir.file());
  int code = inChild([&] {
    // The group has to be given up first, because after setuid the process may no longer change
    // it. The code 77 means the test cannot be run here and becomes a skip below.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 77;
    // Asks the system directly whether the directory is still writable, since in that case the
    // fault was not set up.
    if (access(dir.path().c_str(), W_OK) == 0) return 77;
    Log::clearCapture();
    auto s = ProgressStore::open(dir.path());
    if (!s->isMemory()) return 10;
    if (capturedAt(LogLevel::Error).size() != 1 || !capturedAt(LogLevel::Warning).empty()) return 11;
    s->setInt("Cash", 4);
    if (s->getInt("Cash") != 4) return 12;
    // The file's entries must be readable even though the store is in memory, so 6 has to come
    // from the read-only file.
    return s->getInt("UnlockedLevels", -1) == 6 ? 0 : 13;
  });
  if (code == 77) GTEST_SKIP() << "cannot drop to an unprivileged user here, so the directory stays writable";
  EXPECT_EQ(code, 0) << "10: not in memory, 11: not exactly one error line, 12: memory write lost, "
                        "13: the readable file's entries were not read";
  // "Cash" was set in memory, so the file must still have the same bytes.
  EXPECT_EQ(readBytes(dir.file()), before);
}

TEST_F(ProgressStoreTest, AFileLockedByAnotherProcessIsNeitherMovedAsideNorOverwritten) {
  {
    auto s = ProgressStore::open(dir.path());
    s->setInt("UnlockedLevels", 4);
  }
  // A second SQLite connection in this process plays the other program. SQLite keeps connections
  // apart even within one process, so its lock holds against the store.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(other);
  {
    ProgressStore::Options brief;
    // Shortens the wait at open to a tenth of a second, as this lock is not released while the
    // store is opening.
    brief.openWaitMs = 100;
    auto s = ProgressStore::open(dir.path(), brief);
    EXPECT_TRUE(s->isMemory());
    ASSERT_EQ(capturedAt(LogLevel::Error).size(), 1u);
    EXPECT_NE(capturedAt(LogLevel::Error)[0].text.find("held by another process"), std::string::npos)
        << capturedAt(LogLevel::Error)[0].text;
    EXPECT_TRUE(capturedAt(LogLevel::Warning).empty());
  }
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  // With the exclusive locking mode the lock outlasts the commit, so the connection has to be
  // closed before the store can be opened again.
  sqlite3_close(other);
  // Makes sure the directory is not empty, since the loop below would pass without checking
  // anything.
  EXPECT_EQ(fs::directory_iterator(dir.path()) == fs::directory_iterator(), false);
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
  }
  auto s = ProgressStore::open(dir.path());
  EXPECT_EQ(s->getInt("UnlockedLevels"), 4);
}

// Two games starting together: the second waits while the first holds the lock to create or check
// the store, and then uses the same file rather than running in memory.
TEST_F(ProgressStoreTest, OpenWaitsForALockHeldForAMomentAndThenUsesTheFile) {
  {
    auto s = ProgressStore::open(dir.path());
    s->setInt("UnlockedLevels", 4);
  }
  // The child reports its byte only once BEGIN IMMEDIATE has succeeded, so the parent opens the
  // store while the write lock is held.
  test::PipedChild child = test::forkPiped([&](int ready) {
    sqlite3* other = nullptr;
    if (sqlite3_open(dir.file().c_str(), &other) != SQLITE_OK) _exit(3);
    if (sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(4);
    char c = 'l';
    if (write(ready, &c, 1) != 1) _exit(5);
    usleep(1500 * 1000);  // far past the busy timeout of a write, well inside the wait at open
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  });
  ASSERT_GE(child.pid, 0);
  char c = 0;
  ASSERT_EQ(read(child.fromChild, &c, 1), 1);
  close(child.fromChild);
  const pid_t pid = child.pid;
  {
    auto s = ProgressStore::open(dir.path());
    EXPECT_FALSE(s->isMemory());
    EXPECT_EQ(s->getInt("UnlockedLevels"), 4);
    s->setInt("Cash", 10);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty capture.
    EXPECT_TRUE(Log::captured().empty()) << Log::captured().front().text;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Opened after the child has ended, which shows that the write made after the wait went to the
  // shared file and not to memory.
  EXPECT_EQ(ProgressStore::open(dir.path())->getInt("Cash"), 10);
}

// The helper it wraps returns an error text that is empty on success, so a failed statement is
// reported together with its SQL.
void sqlExec(const std::string& file, const std::string& sql) {
  EXPECT_EQ(test::sqlExec(file, sql), "") << sql;
}

// Files of ours that no write can go into (a table of another shape, a side file that is not a
// file): every start would run in memory and lose what the player does. The readable entries are
// carried into a fresh store, the old file is kept aside, and one warning names both.
TEST_F(ProgressStoreTest, AStoreOfOursThatCannotBeWrittenGivesAFreshStoreWithItsReadableEntries) {
  // Marks the handmade files as the store's own, at schema version 1. The "newer schema" file
  // above carries the same id with version 99.
  const std::string ours = "PRAGMA application_id=1297109075; PRAGMA user_version=1;";
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;  // leaves UnlockedLevels = 6 readable in the main file
    const char* reasonPart;                    // what the warning says is wrong
  };
  // The columns are key, kind and value, where kind 0 is an int and 1 a float. The table with an
  // extra column needs its column names listed, as three values do not fill four columns.
  auto rows = " VALUES ('UnlockedLevels', 0, 6), ('MusicVolume', 1, 0.25);";
  // The same two entries written by the game itself.
  auto goodStore = [](const TempDir& d) {
    auto s = ProgressStore::open(d.path());
    s->setInt("UnlockedLevels", 6);
    s->setFloat("MusicVolume", 0.25f);
  };
  const std::vector<Case> cases = {
      {"other columns",
       [&](const TempDir& d) {
         sqlExec(d.file(), (ours + "CREATE TABLE entries (key TEXT PRIMARY KEY, kind INTEGER, value, extra);"
                                   "INSERT INTO entries(key, kind, value)" + rows).c_str());
       },
       "another shape"},
      {"no primary key",
       [&](const TempDir& d) {
         sqlExec(d.file(), (ours + "CREATE TABLE entries (key TEXT, kind INTEGER, value); INSERT INTO entries" + rows).c_str());
       },
       "another shape"},
      {"a view in place of the table",
       [&](const TempDir& d) {
         sqlExec(d.file(), (ours + "CREATE TABLE t (key TEXT, kind INTEGER, value); INSERT INTO t" + rows +
                            "CREATE VIEW entries AS SELECT * FROM t;").c_str());
       },
       "another shape"},
      {"an aborting trigger",
       [&](const TempDir& d) {
         goodStore(d);
         sqlExec(d.file(), "CREATE TRIGGER refuse BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'no'); END;");
       },
       "unknown trigger \"refuse\""},
      {"a FIFO as the shared-memory index",
       [&](const TempDir& d) {
         goodStore(d);
         ASSERT_EQ(mkfifo((d.file() + "-shm").c_str(), 0644), 0);
       },
       "-shm\" is not a regular file"},
      {"a directory as the write-ahead log",
       [&](const TempDir& d) {
         goodStore(d);
         fs::create_directory(d.file() + "-wal");
       },
       "-wal\" is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    c.make(d);
    // Taken after the damage and before the open, to compare with the file set aside. Only the
    // main file is read here.
    const std::string bytes = readBytes(d.file());
    const std::string aside = d.file() + ".corrupt-1";
    Log::clearCapture();
    {
      auto s = ProgressStore::open(d.path());
      ASSERT_FALSE(s->isMemory());
      EXPECT_EQ(s->getInt("UnlockedLevels"), 6);
      EXPECT_EQ(s->getFloat("MusicVolume"), 0.25f);
      auto warnings = capturedAt(LogLevel::Warning);
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].text.find("\"" + d.file() + "\""), std::string::npos) << warnings[0].text;
      EXPECT_NE(warnings[0].text.find("\"" + aside + "\""), std::string::npos) << warnings[0].text;
      EXPECT_NE(warnings[0].text.find(c.reasonPart), std::string::npos) << warnings[0].text;
      // Both entries must be counted as carried over, which the two reads above confirm by value.
      EXPECT_NE(warnings[0].text.find("with the 2 entries that could be read"), std::string::npos) << warnings[0].text;
      EXPECT_TRUE(capturedAt(LogLevel::Error).empty()) << capturedAt(LogLevel::Error)[0].text;
      EXPECT_EQ(readBytes(aside), bytes) << "the file set aside must be the file as found";
      // A write is the point of the fresh store: had the damaged file been kept, this would fail
      // or be lost at the next start.
      s->setInt("Cash", 3);
      EXPECT_TRUE(capturedAt(LogLevel::Error).empty()) << capturedAt(LogLevel::Error)[0].text;
    }
    Log::clearCapture();
    auto again = ProgressStore::open(d.path());
    EXPECT_FALSE(again->isMemory());
    EXPECT_EQ(again->getInt("UnlockedLevels"), 6);
    EXPECT_EQ(again->getInt("Cash"), 3);
    // The second start must be silent, so the repair happens once and is not repeated on every
    // run.
    EXPECT_TRUE(Log::captured().empty()) << Log::captured().front().text;
  }
}

// A row that breaks a rule of the table (set by hand, or by another tool) is one bad entry, not a
// bad store: it is left out with a warning, the rest is used in place, and no write erases the row.
TEST_F(ProgressStoreTest, ARowOfAnUnknownFormIsLeftOutAndTheStoreIsUsedInPlace) {
  {
    auto s = ProgressStore::open(dir.path());
    s->setInt("UnlockedLevels", 6);
  }
  sqlExec(dir.file(), "PRAGMA ignore_check_constraints=1; INSERT INTO entries VALUES ('Odd', 7, 1);"
                      "INSERT INTO entries VALUES ('Text', 0, 'five');");
  // The first run sees 6 and no "Cash", then sets "Cash" to 1 and deletes "UnlockedLevels". The
  // second run therefore expects -1 and 1, and the same warning again because the odd rows are
  // still in the file.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first open" : "after writes");
    Log::clearCapture();
    {
      auto s = ProgressStore::open(dir.path());
      ASSERT_FALSE(s->isMemory());
      EXPECT_EQ(s->getInt("UnlockedLevels", -1), run == 0 ? 6 : -1);
      EXPECT_EQ(s->getInt("Cash", -1), run == 0 ? -1 : 1);
      EXPECT_FALSE(s->hasKey("Odd"));
      EXPECT_FALSE(s->hasKey("Text"));
      auto warnings = capturedAt(LogLevel::Warning);
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].text.find("left out 2 entries of an unknown form"), std::string::npos) << warnings[0].text;
      EXPECT_TRUE(capturedAt(LogLevel::Error).empty());
      if (run == 0) {
        s->setInt("Cash", 1);
        s->deleteKey("UnlockedLevels");
      }
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
    }
  }
  // Read with plain SQL, since the store hides these rows: both must have outlived the writes and
  // the two opens.
  EXPECT_EQ(test::sqlCount(dir.file(), "SELECT count(*) FROM entries WHERE key IN ('Odd', 'Text')"), 2);
}

// The file size limit stands in for a full disk: a commit that would grow the log fails.
TEST_F(ProgressStoreTest, AFailedWriteIsLoggedKeptForTheRunAndWrittenByTheNextGoodCommit) {
  // Runs in a child because the size limit and the signal setting apply to the whole process and
  // would affect the other tests.
  int code = inChild([&] {
    // Without this the signal for exceeding the limit would end the process. Ignored, it lets the
    // write return an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    auto s = ProgressStore::open(dir.path());
    if (s->isMemory()) return 10;
    s->setInt("Before", 1);
    Log::clearCapture();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // The limit is the present size of the log, so a commit that appends to it fails. Only the
    // soft limit is lowered, which allows it to be raised again afterwards.
    tight.rlim_cur = static_cast<rlim_t>(fs::file_size(dir.file() + "-wal"));
    setrlimit(RLIMIT_FSIZE, &tight);
    s->setInt("DuringFault", 2);
    s->deleteKey("Before");
    // One set and one delete fail, and each is expected to log its own error.
    if (capturedAt(LogLevel::Error).size() != 2) return 11;
    // Reads must show both changes although neither reached the file.
    if (s->getInt("DuringFault") != 2 || s->hasKey("Before")) return 12;
    setrlimit(RLIMIT_FSIZE, &old);
    Log::clearCapture();
    // This commit has to carry the two failed changes along with its own, and the checks after the
    // reopen look for all three.
    s->setInt("After", 3);
    if (!Log::captured().empty()) return 13;
    return 0;
  });
  ASSERT_EQ(code, 0) << "10: not a file store, 11: not one error per failed write, 12: cache lost the "
                        "value, 13: the recovering write logged";
  // The child has ended, so its memory is gone and what is read here comes from the file.
  auto s = ProgressStore::open(dir.path());
  EXPECT_EQ(s->getInt("DuringFault", -1), 2);
  EXPECT_EQ(s->getInt("After", -1), 3);
  EXPECT_FALSE(s->hasKey("Before"));
}

TEST_F(ProgressStoreTest, OpenCreatesMissingDirectories) {
  // None of the three levels below the temporary directory exists yet, so the whole chain has to
  // be made.
  const std::string nested = dir.path() + "/a/b/motorpool";
  auto s = ProgressStore::open(nested);
  EXPECT_FALSE(s->isMemory());
  EXPECT_EQ(s->path(), nested + "/progress.db");
  EXPECT_TRUE(Log::captured().empty());
}

TEST_F(ProgressStoreTest, PrefsGoesToTheCurrentStoreAndDropsWritesWithoutOne) {
  // Without a current store, reads return the caller's default, and writes and deletions do
  // nothing instead of failing.
  Prefs::setCurrent(nullptr);
  Prefs::setInt("UnlockedLevels", 5);
  Prefs::setFloat("MusicVolume", 0.5f);
  EXPECT_EQ(Prefs::getInt("UnlockedLevels", 1), 1);
  EXPECT_EQ(Prefs::getFloat("MusicVolume", 1.f), 1.f);
  EXPECT_FALSE(Prefs::hasKey("UnlockedLevels"));
  Prefs::deleteKey("UnlockedLevels");
  Prefs::deleteAll();

  // The store is created after the dropped writes, so the values checked below can only come from
  // the calls that follow.
  auto s = ProgressStore::inMemory();
  Prefs::setCurrent(s.get());
  EXPECT_EQ(Prefs::current(), s.get());
  Prefs::setInt("UnlockedLevels", 5);
  Prefs::setFloat("MusicVolume", 0.5f);
  EXPECT_EQ(s->getInt("UnlockedLevels"), 5);
  EXPECT_EQ(Prefs::getFloat("MusicVolume", 1.f), 0.5f);
  EXPECT_TRUE(Prefs::hasKey("MusicVolume"));
  Prefs::deleteKey("MusicVolume");
  EXPECT_FALSE(s->hasKey("MusicVolume"));
  Prefs::deleteAll();
  EXPECT_TRUE(s->entries().empty());
  // Prefs holds a plain pointer and does not own the store, so the pointer must be cleared when
  // the store is destroyed.
  s.reset();
  EXPECT_EQ(Prefs::current(), nullptr) << "a destroyed store must not stay current";
}

TEST(ProgressStoreDataDir, FollowsXdgDataHomeThenHome) {
  // Copies the value, because the pointer from getenv may not stay valid once the variable is
  // changed. The optional keeps an unset variable apart from an empty one.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1); else unsetenv(name);
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  // An empty or relative XDG_DATA_HOME is treated like an unset one, and the path under HOME is
  // used.
  const std::vector<Case> cases = {
      {"/x/data", "/home/p", "/x/data/motorpool"},
      {std::nullopt, "/home/p", "/home/p/.local/share/motorpool"},
      {"", "/home/p", "/home/p/.local/share/motorpool"},
      {"relative/data", "/home/p", "/home/p/.local/share/motorpool"},  // only an absolute XDG path counts
  };
  for (const auto& c : cases) {
    // The restore helper also sets up each case, since it can unset a variable as well as set it.
    restore("XDG_DATA_HOME", c.xdg);
    restore("HOME", c.home);
    EXPECT_EQ(defaultDataDir(), c.expected) << c.xdg.value_or("(unset)");
  }
  // The environment belongs to the whole process, so the old values are put back. A failed EXPECT
  // does not leave the function, so this runs after a mismatch too.
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
}  // namespace mp
