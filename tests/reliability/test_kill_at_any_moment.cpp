// A child writes progress through the real store and acknowledges each write on a pipe; the parent
// kills it at a seeded random moment (during open, a commit, a checkpoint, or between writes) and
// checks that the reopened store holds every acknowledged write and passes the integrity check.
// MP_KILL_TRIALS sets the number of trials (make reliability runs 1,000).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/progress_store.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

using rel::TempDir;

struct Op {
  enum Kind { SetInt, SetFloat, Delete, DeleteAll } kind;
  std::string key;
  int32_t i = 0;
  float f = 0;
};

using rel::same;
using rel::stateOf;
using State = rel::StoreState;

/// The trial's writes, the same in the child that makes them and the parent that checks them.
class OpSource {
 public:
  explicit OpSource(uint64_t seed) : rng_(seed) {}
  Op next() {
    Op op;
    uint64_t r = rng_();
    // A few dozen keys, some long, so the file spans pages and the log reaches checkpoints.
    op.key = "Key" + std::to_string(r % 48) + ((r >> 8) % 4 == 0 ? std::string(200, 'k') : "");
    uint64_t kind = (r >> 16) % 1000;
    if (kind < 2) {
      op.kind = Op::DeleteAll;
    } else if (kind < 100) {
      op.kind = Op::Delete;
    } else if (kind < 550) {
      op.kind = Op::SetInt;
      op.i = static_cast<int32_t>(rng_());
    } else {
      op.kind = Op::SetFloat;
      op.f = std::bit_cast<float>(static_cast<uint32_t>(rng_()));
      if (std::isnan(op.f)) op.f = 0.5f;  // a NaN compares unequal to itself; its round trip is tested elsewhere
    }
    return op;
  }

 private:
  std::mt19937_64 rng_;
};

void play(const Op& op, ProgressStore& s) {
  switch (op.kind) {
    case Op::SetInt: s.setInt(op.key, op.i); break;
    case Op::SetFloat: s.setFloat(op.key, op.f); break;
    case Op::Delete: s.deleteKey(op.key); break;
    case Op::DeleteAll: s.deleteAll(); break;
  }
}

void play(const Op& op, State& s) {
  switch (op.kind) {
    case Op::SetInt: s[op.key] = ProgressStore::Entry{op.key, false, op.i, 0}; break;
    case Op::SetFloat: s[op.key] = ProgressStore::Entry{op.key, true, 0, op.f}; break;
    case Op::Delete: s.erase(op.key); break;
    case Op::DeleteAll: s.clear(); break;
  }
}


std::string describe(const State& s) {
  std::string out;
  for (auto& [k, e] : s) {
    out += k.substr(0, 8) + "=" + (e.isFloat ? std::to_string(e.f) : std::to_string(e.i)) + " ";
  }
  return out;
}

/// Never returns: writes until killed, acknowledging each write with its count.
[[noreturn]] void writer(const std::string& dir, uint64_t seed, bool syncEveryWrite, int ackFd) {
  ProgressStore::Options options;
  options.syncEveryWrite = syncEveryWrite;
  auto s = ProgressStore::open(dir, options);
  if (s->isMemory()) _exit(3);
  OpSource ops(seed);
  for (uint32_t done = 1; done < 1'000'000; ++done) {
    play(ops.next(), *s);
    if (write(ackFd, &done, sizeof done) != sizeof done) _exit(4);
  }
  for (;;) pause();
}

TEST(KillAtAnyMoment, EveryAcknowledgedWriteSurvivesSigkillAndTheFilePassesItsIntegrityCheck) {
  const long trials = rel::envNumber("MP_KILL_TRIALS", 50);
  const uint64_t baseSeed = static_cast<uint64_t>(rel::envNumber("MP_KILL_SEED", 20261223));
  test::QuietLog quiet;
  TempDir dir("mp_kill");
  std::mt19937_64 moments(baseSeed);
  State before;  // what the file held, as checked, when the trial began
  long killedWhileWriting = 0, totalAcks = 0, inFlightLanded = 0;

  for (long t = 0; t < trials; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t) + " (seed " + std::to_string(baseSeed) + ")");
    const uint64_t seed = moments();
    const bool sync = t % 4 == 3;
    // A quarter early, while the child opens the store (and recovers the log the last kill left),
    // the rest anywhere in a stretch of a few hundred commits and their checkpoints.
    const auto delay = std::chrono::microseconds(moments() % 4 == 0 ? moments() % 4'000 : moments() % 30'000);

    test::PipedChild child = test::forkPiped([&](int ack) { writer(dir.path(), seed, sync, ack); });
    ASSERT_GE(child.pid, 0);
    std::this_thread::sleep_for(delay);
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    uint32_t acked = 0, n = 0;
    while (read(child.fromChild, &n, sizeof n) == sizeof n) acked = n;
    close(child.fromChild);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer exited by itself with status " << WEXITSTATUS(status)
                                     << " (3: its store was in memory)";
    killedWhileWriting += acked > 0;
    totalAcks += acked;

    // The file must hold exactly the acknowledged writes, or those and the one in flight.
    OpSource ops(seed);
    State acknowledged = before;
    for (uint32_t k = 0; k < acked; ++k) play(ops.next(), acknowledged);
    State withInFlight = acknowledged;
    play(ops.next(), withInFlight);

    Log::clearCapture();
    {
      auto s = ProgressStore::open(dir.path());
      ASSERT_FALSE(s->isMemory());
      EXPECT_TRUE(Log::captured().empty()) << Log::captured().front().text;
      State found = stateOf(*s);
      bool ok = same(found, acknowledged) || same(found, withInFlight);
      ASSERT_TRUE(ok) << acked << " writes acknowledged\n found:    " << describe(found)
                      << "\n expected: " << describe(acknowledged) << "\n or:       " << describe(withInFlight);
      inFlightLanded += !same(found, acknowledged);
      before = found;
      ASSERT_EQ(rel::integrityCheck(dir.file()), "ok");
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().rfind("progress.db", 0), 0u) << "unexpected file " << e.path();
    EXPECT_EQ(e.path().string().find(".corrupt"), std::string::npos) << e.path();
  }
  RecordProperty("trials", static_cast<int>(trials));
  std::printf("kill at any moment: %ld trials, %ld killed after their first acknowledged write, %ld writes "
              "acknowledged in all, %ld unacknowledged writes found landed; 0 lost, 0 integrity faults\n",
              trials, killedWhileWriting, totalAcks, inFlightLanded);
}

}  // namespace
}  // namespace mp
