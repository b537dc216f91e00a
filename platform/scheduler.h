// Delayed calls and routines: what components schedule for later frames, kept apart from the
// engine's frame. The engine runs the due ones at frame step 5 (delayed calls, then routines) and
// step 8 (end-of-frame waits). Anything scheduled during a frame runs at the earliest on the next.
#pragma once

#include "platform/handle.h"
#include "platform/routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mp {

class Component;
struct OperationInfo;

/// The engine's clocks as the scheduler compares due times with them.
struct SchedulerClock {
  double time = 0;          ///< scaled
  double unscaledTime = 0;  ///< real
  double deltaTime = 0;     ///< scaled duration of this frame
  int64_t frame = 0;
};

class Scheduler {
 public:
  /// Due times are compared with a small slack so that 180 frames of 1/60 s make 3 seconds.
  static constexpr double kTimeSlack = 1e-7;

  /// Calls `op` (an operation of c's class without arguments) after `delay` scaled seconds, then
  /// every `rate` seconds when rate >= 0 (0: every frame).
  void invoke(const Component& c, const OperationInfo& op, std::string_view name, double delay, double rate,
              const SchedulerClock& now);
  /// Cancels c's delayed calls of that name (all of them with `all`).
  void cancelInvoke(const Component& c, std::string_view name, bool all);
  bool isInvoking(const Component& c, std::string_view name) const;
  /// Runs the routine at once up to its first wait.
  void startRoutine(const Component& c, std::string_view name, Routine r, const SchedulerClock& now);
  void stopRoutine(const Component& c, std::string_view name, bool all);

  /// Step 5: the due delayed calls, in order of due time, then of scheduling.
  void runDelayedCalls(const SchedulerClock& now);
  /// Step 5 (waits for time or the next frame) or step 8 (end-of-frame waits).
  void runRoutines(bool endOfFrame, const SchedulerClock& now);
  /// Frees finished routines (never while one of them is running).
  void pruneRoutines();
  /// Drops everything, running nothing (engine teardown).
  void clear();

  size_t routineCount() const { return routines_.size(); }
  size_t delayedCallCount() const { return calls_.size(); }

 private:
  struct DelayedCall {
    Handle owner;
    std::string name;
    const OperationInfo* op;
    double due;
    double rate;  ///< < 0: once
    int64_t frame;
    uint64_t seq;
    bool dead = false;
  };
  struct RoutineEntry {
    Handle owner;
    std::string name;
    Routine routine;
    WaitKind wait = WaitKind::None;
    double due = 0;
    int64_t frame = 0;
    bool dead = false;
  };
  /// What one component has scheduled, so that stopping, cancelling or asking for one component
  /// costs what it owns, not what every component owns (an unload stops each one's routines).
  struct Owned {
    std::vector<DelayedCall*> calls;
    std::vector<RoutineEntry*> routines;
  };
  static uint64_t keyOf(Handle h) { return (uint64_t(h.gen) << 32) | h.index; }
  const Owned* ownedBy(Handle h) const;
  /// Takes an entry that is going away out of its owner's list.
  template <class Entry>
  void forget(const Entry& e);
  void resume(RoutineEntry& r, const SchedulerClock& now);

  std::vector<std::unique_ptr<DelayedCall>> calls_;  ///< in order of scheduling
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::unordered_map<uint64_t, Owned> owned_;
  uint64_t seq_ = 0;
  int running_ = 0;  ///< routines being resumed now (nested starts)
};

}  // namespace mp
