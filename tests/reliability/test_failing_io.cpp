// Walks one I/O fault through every step of a scripted session: the nth read, write, sync or lock
// fails, for every n the session makes (and, as a dying disk, every call from the nth on). The
// game must not crash, must log what it could not do, and the store must reopen consistent: it
// holds the entries as they stood after some prefix of the session's writes (each entry its old or
// its new value, never a mix within one write), and when that is not the last write, an error said so.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/progress_store.h"
#include "reliability/faulty_vfs.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

using rel::FaultKind;
using rel::FaultyVfs;
using rel::TempDir;
using rel::same;
using rel::stateOf;
using State = rel::StoreState;

size_t errorLines() { return test::capturedAt(LogLevel::Error).size(); }

struct Step {
  const char* what;
  std::function<void(ProgressStore&)> run;
  std::function<void(State&)> model;
};

ProgressStore::Entry intEntry(const std::string& k, int32_t v) { return {k, false, v, 0}; }
ProgressStore::Entry floatEntry(const std::string& k, float v) { return {k, true, 0, v}; }

// The kind of play a session is made of: settings, unlocks, cash, a reset, writes after it.
const std::vector<Step>& session() {
  static const std::vector<Step> steps = {
      {"set UnlockedLevels", [](ProgressStore& s) { s.setInt("UnlockedLevels", 2); },
       [](State& m) { m["UnlockedLevels"] = intEntry("UnlockedLevels", 2); }},
      {"set MusicVolume", [](ProgressStore& s) { s.setFloat("MusicVolume", 0.25f); },
       [](State& m) { m["MusicVolume"] = floatEntry("MusicVolume", 0.25f); }},
      {"delete Cash", [](ProgressStore& s) { s.deleteKey("Cash"); }, [](State& m) { m.erase("Cash"); }},
      {"set a long key", [](ProgressStore& s) { s.setInt(std::string(3000, 'L'), 7); },
       [](State& m) { m[std::string(3000, 'L')] = intEntry(std::string(3000, 'L'), 7); }},
      {"set UnlockedLevels again", [](ProgressStore& s) { s.setInt("UnlockedLevels", 3); },
       [](State& m) { m["UnlockedLevels"] = intEntry("UnlockedLevels", 3); }},
      {"delete all", [](ProgressStore& s) { s.deleteAll(); }, [](State& m) { m.clear(); }},
      {"set Level after the reset", [](ProgressStore& s) { s.setInt("Level", 1); },
       [](State& m) { m["Level"] = intEntry("Level", 1); }},
      {"set SoundsVolume", [](ProgressStore& s) { s.setFloat("SoundsVolume", 0.5f); },
       [](State& m) { m["SoundsVolume"] = floatEntry("SoundsVolume", 0.5f); }},
  };
  return steps;
}

/// The entries already in the file when the session starts, enough of them for several pages.
State initialState() {
  State m;
  m["UnlockedLevels"] = intEntry("UnlockedLevels", 1);
  m["MusicVolume"] = floatEntry("MusicVolume", 1.0f);
  m["Cash"] = intEntry("Cash", 500);
  for (int i = 0; i < 60; ++i) {
    std::string k = "Filler" + std::to_string(i) + std::string(100, 'f');
    m[k] = intEntry(k, i);
  }
  return m;
}

struct Outcome {
  bool consistent = false;  ///< the file holds the state after some prefix of the session
  bool newest = false;      ///< ... and it is the last one
  bool lossLogged = false;  ///< an error line was written during the session
  bool untouched = true;    ///< nothing set aside, no warning on reopen, integrity check ok
  uint64_t calls = 0, failed = 0;
  std::string detail;
};

Outcome runSession(FaultKind kind, uint64_t n, bool sticky, bool sync) {
  Outcome out;
  TempDir dir("mp_io");
  const State initial = initialState();
  FaultyVfs::disarm();
  {
    auto s = ProgressStore::open(dir.path());
    for (auto& [k, e] : initial) e.isFloat ? s->setFloat(k, e.f) : s->setInt(k, e.i);
  }
  std::vector<State> prefixes{initial};
  for (auto& step : session()) {
    State next = prefixes.back();
    step.model(next);
    prefixes.push_back(std::move(next));
  }

  Log::clearCapture();
  FaultyVfs::arm(kind, n, sticky);
  {
    ProgressStore::Options options;
    options.syncEveryWrite = sync;
    auto s = ProgressStore::open(dir.path(), options);
    // An unreadable store starts from defaults, with an error line; otherwise from the file.
    State view = stateOf(*s);
    if (!same(view, initial)) {
      if (!view.empty() || errorLines() == 0) out.detail = "the store opened with neither the file's entries nor an error";
    }
    for (auto& step : session()) {
      step.run(*s);
      step.model(view);
      if (!same(stateOf(*s), view) && out.detail.empty()) out.detail = std::string("the run lost ") + step.what;
    }
  }
  out.calls = FaultyVfs::calls();
  out.failed = FaultyVfs::failed();
  out.lossLogged = errorLines() > 0;
  FaultyVfs::disarm();

  Log::clearCapture();
  {
    auto s = ProgressStore::open(dir.path());
    State found = stateOf(*s);
    for (auto& p : prefixes) out.consistent = out.consistent || same(found, p);
    out.newest = same(found, prefixes.back());
    if (s->isMemory() || !Log::captured().empty()) out.untouched = false;
  }
  if (rel::integrityCheck(dir.file()) != "ok") out.untouched = false;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().filename().string().find(".corrupt") != std::string::npos) out.untouched = false;
  }
  return out;
}

class FailingIo : public ::testing::Test {
 protected:
  void SetUp() override { FaultyVfs::install(); }
  void TearDown() override {
    FaultyVfs::disarm();
    FaultyVfs::uninstall();
  }
  test::QuietLog quiet;
};

TEST_F(FailingIo, EveryNthReadWriteSyncOrLockFailureLeavesAConsistentStoreAndIsLogged) {
  const bool full = rel::envNumber("MP_FAILING_IO_FULL", 0) != 0;
  for (int k = 0; k < static_cast<int>(FaultKind::Count); ++k) {
    const auto kind = static_cast<FaultKind>(k);
    for (bool sync : {false, true}) {
      // A dry run counts the calls of this kind the session makes.
      const uint64_t total = runSession(kind, 0, false, sync).calls;
      ASSERT_GT(total, 0u) << rel::faultKindName(kind);
      int sessions = 0, newest = 0, logged = 0;
      for (bool sticky : {false, true}) {
        if (sticky && !full && sync) continue;  // the quick form leaves out the dying disk with syncs
        for (uint64_t n = 1; n <= total + 1; ++n) {
          SCOPED_TRACE(std::string(rel::faultKindName(kind)) + " call " + std::to_string(n) + " of " +
                       std::to_string(total) + (sticky ? " and every later one" : "") +
                       (sync ? ", syncing every write" : ""));
          Outcome o = runSession(kind, n, sticky, sync);
          ++sessions;
          newest += o.newest;
          logged += o.lossLogged;
          EXPECT_TRUE(o.detail.empty()) << o.detail;
          EXPECT_TRUE(o.consistent) << "the reopened store holds a state the session never wrote";
          EXPECT_TRUE(o.untouched) << "the reopened store was set aside, warned, or failed its integrity check";
          EXPECT_TRUE(o.newest || o.lossLogged) << "writes were lost without an error line";
        }
      }
      std::printf("failing I/O, %s%s: %d sessions over %llu calls; %d kept every write, %d logged an error\n",
                  rel::faultKindName(kind), sync ? " (sync every write)" : "", sessions,
                  static_cast<unsigned long long>(total), newest, logged);
    }
  }
}

// The open's page check reads every page; a read that fails there is no sign of damage, and a good
// file set aside for it would look to the player like lost progress.
TEST_F(FailingIo, AFailedReadWhileCheckingAGoodStoreLeavesItInPlace) {
  TempDir dir("mp_io");
  {
    auto s = ProgressStore::open(dir.path());
    for (int i = 0; i < 60; ++i) s->setInt("Filler" + std::to_string(i) + std::string(100, 'f'), i);
  }
  const std::string bytes = rel::readBytes(dir.file());
  FaultyVfs::arm(FaultKind::Read, 0);
  { auto s = ProgressStore::open(dir.path()); }
  const uint64_t reads = FaultyVfs::calls();
  for (uint64_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
    Log::clearCapture();
    FaultyVfs::arm(FaultKind::Read, n);
    {
      auto s = ProgressStore::open(dir.path());
      EXPECT_EQ(errorLines(), s->isMemory() ? 1u : 0u);
      for (auto& l : Log::captured()) EXPECT_NE(l.level, LogLevel::Warning) << l.text;
    }
    FaultyVfs::disarm();
    EXPECT_EQ(rel::readBytes(dir.file()), bytes);
    auto again = ProgressStore::open(dir.path());
    EXPECT_EQ(again->getInt("Filler59" + std::string(100, 'f'), -1), 59);
  }
}

}  // namespace
}  // namespace mp
