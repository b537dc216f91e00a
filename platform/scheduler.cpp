/*
 * Keeps two lists, timed calls and coroutines, and runs their due entries against the clock values
 * passed in. Owners are held as handles and looked up again before each timed run, so an entry
 * whose component is gone is dropped instead of called. Cancelling and stopping just mark entries
 * dead; they are erased after a run pass, because user code may schedule, cancel or start more
 * while a pass is under way. Each pass first collects what is due, so work added during it waits
 * for a later pass.
 */
#include "platform/scheduler.h"

#include "platform/component.h"

#include <algorithm>

namespace mp {

// --- delayed calls ---------------------------------------------------------------------------------

void Scheduler::invoke(const Component& c, const OperationInfo& op, std::string_view name, double delay, double rate,
                       const SchedulerClock& now) {
  // A negative delay counts as zero. At time 10 a delay of 2 is due at 12; the current frame is
  // stored so that even a zero delay waits for a later frame, and seq_ breaks ties between equal
  // due times.
  calls_.push_back({c.handle(), std::string(name), &op, now.time + std::max(0.0, delay), rate, now.frame, seq_++});
}

void Scheduler::cancelInvoke(const Component& c, std::string_view name, bool all) {
  for (auto& d : calls_)
    if (d.owner == c.handle() && (all || d.name == name)) d.dead = true;
}

bool Scheduler::isInvoking(const Component& c, std::string_view name) const {
  // Cancelled calls stay in the list until the next run, so dead ones are skipped here; an empty
  // name matches any call of c.
  for (auto& d : calls_)
    if (!d.dead && d.owner == c.handle() && (name.empty() || d.name == name)) return true;
  return false;
}

void Scheduler::runDelayedCalls(const SchedulerClock& now) {
  // Indices, not pointers, because an operation may grow calls_ and move its elements. They stay
  // right since nothing is erased before the loop ends.
  std::vector<size_t> due;
  for (size_t i = 0; i < calls_.size(); ++i) {
    const DelayedCall& d = calls_[i];
    if (!d.dead && d.frame < now.frame && now.time + kTimeSlack >= d.due) due.push_back(i);
  }
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    const auto &x = calls_[a], &y = calls_[b];
    return x.due != y.due ? x.due < y.due : x.seq < y.seq;
  });
  for (size_t i : due) {
    DelayedCall& d = calls_[i];
    // An earlier call in this same pass may have cancelled this one.
    if (d.dead) continue;
    auto* c = static_cast<Component*>(HandleTable::lookup(d.owner));
    if (!c || c->destroyQueued_) {
      d.dead = true;
      continue;
    }
    const OperationInfo* op = d.op;
    if (d.rate < 0) {
      d.dead = true;
    } else {
      // The next due time builds on the last one, not on now, so lateness does not add up. It also
      // means one run per frame at most: due 1.0 with rate 0.5, seen at 2.2, runs once and becomes
      // 1.5, which is due again on the next frame.
      d.due += d.rate > 0 ? d.rate : now.deltaTime;
      d.frame = now.frame;
    }
    op->call(c, {});  // may schedule or cancel calls (calls_ may grow): `d` is not used after this
  }
  std::erase_if(calls_, [](const DelayedCall& d) { return d.dead || !HandleTable::lookup(d.owner); });
}

// --- routines --------------------------------------------------------------------------------------

void Scheduler::startRoutine(const Component& c, std::string_view name, Routine r, const SchedulerClock& now) {
  auto e = std::make_unique<RoutineEntry>();
  e->owner = c.handle();
  e->name = std::string(name);
  e->routine = std::move(r);
  // The entry lives on the heap, so this pointer survives routines_ growing when the routine
  // starts another one during its first step.
  RoutineEntry* raw = e.get();
  routines_.push_back(std::move(e));
  resume(*raw, now);
}

// Advances one routine to its next wait and turns the request into a due time on the matching
// clock: 3 real seconds asked at unscaledTime 20 give 23. running_ is a count, not a flag, because
// a routine can start another inside its own step.
void Scheduler::resume(RoutineEntry& r, const SchedulerClock& now) {
  ++running_;
  bool alive = r.routine.resume();
  --running_;
  if (!alive) {
    r.dead = true;
    return;
  }
  const WaitRequest& w = r.routine.wait();
  // A routine that suspended without filling in a wait request is continued on the next frame, so
  // it cannot get stuck.
  r.wait = w.kind == WaitKind::None ? WaitKind::NextFrame : w.kind;
  r.frame = now.frame;
  r.due = w.kind == WaitKind::ScaledSeconds ? now.time + w.seconds
          : w.kind == WaitKind::RealSeconds ? now.unscaledTime + w.seconds
                                            : 0;
}

void Scheduler::stopRoutine(const Component& c, std::string_view name, bool all) {
  // Marking instead of destroying lets a routine stop itself: it runs on to its next wait and is
  // not resumed after that.
  for (auto& r : routines_)
    if (r->owner == c.handle() && (all || r->name == name)) r->dead = true;
}

void Scheduler::runRoutines(bool endOfFrame, const SchedulerClock& now) {
  size_t n = routines_.size();
  std::vector<RoutineEntry*> due;
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* r = routines_[i].get();
    if (r->dead) continue;
    bool ready = false;
    if (endOfFrame) {
      // No frame check here: a routine that began this wait earlier in the same frame is resumed
      // at the end of that frame. One that waits for the end of frame again during this pass is
      // not in the collected list and so runs next time.
      ready = r->wait == WaitKind::EndOfFrame;
    } else if (r->frame < now.frame) {
      switch (r->wait) {
        case WaitKind::ScaledSeconds: ready = now.time + kTimeSlack >= r->due; break;
        case WaitKind::RealSeconds: ready = now.unscaledTime + kTimeSlack >= r->due; break;
        case WaitKind::NextFrame: ready = true; break;
        default: break;
      }
    }
    if (ready) due.push_back(r);
  }
  for (RoutineEntry* r : due) {
    if (r->dead) continue;
    auto* c = static_cast<Component*>(HandleTable::lookup(r->owner));
    // Routines end when their object is inactive, while delayed calls above test just that the
    // component exists and is not queued for destruction.
    if (!c || !c->gameObject().activeInHierarchy()) {
      r->dead = true;
      continue;
    }
    resume(*r, now);
  }
  pruneRoutines();
}

void Scheduler::pruneRoutines() {
  if (running_ > 0) return;  // a routine is running: its frame must not go yet
  std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& r) {
    return r->dead || !HandleTable::lookup(r->owner);
  });
}

void Scheduler::clear() {
  routines_.clear();
  calls_.clear();
}

}  // namespace mp
