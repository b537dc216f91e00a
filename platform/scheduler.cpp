/*
 * Keeps delayed calls and routines in two lists of heap entries, with owned_ pointing to the same
 * entries by component. Cancelling and stopping only mark an entry dead; a later sweep takes it
 * out of owned_ and frees it. Each run first collects the due entries, then executes them, because
 * the executed code may add to the lists or mark entries dead. Raw pointers stay valid meanwhile,
 * as the entries themselves do not move when a list grows.
 */
#include "platform/scheduler.h"

#include "platform/component.h"

#include <algorithm>
#include <type_traits>

namespace mp {

// --- what each component owns ----------------------------------------------------------------------

const Scheduler::Owned* Scheduler::ownedBy(Handle h) const {
  // The key joins generation and index, so a handle with the same index but another generation
  // finds nothing here.
  auto it = owned_.find(keyOf(h));
  return it == owned_.end() ? nullptr : &it->second;
}

template <class Entry>
void Scheduler::forget(const Entry& e) {
  auto it = owned_.find(keyOf(e.owner));
  if (it == owned_.end()) return;
  Owned& o = it->second;
  auto drop = [&e](auto& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == &e) {
        // Swapping with the last entry loses the list's order, which is harmless: calls are
        // ordered by due time and seq.
        list[i] = list.back();
        list.pop_back();
        return;
      }
  };
  if constexpr (std::is_same_v<Entry, DelayedCall>) drop(o.calls);
  else drop(o.routines);
  if (o.calls.empty() && o.routines.empty()) owned_.erase(it);
}

// --- delayed calls ---------------------------------------------------------------------------------

void Scheduler::invoke(const Component& c, const OperationInfo& op, std::string_view name, double delay, double rate,
                       const SchedulerClock& now) {
  // A negative delay counts as 0: -2 at time 10 is due at 10. The stored frame still holds the
  // call back until a later frame.
  calls_.push_back(std::make_unique<DelayedCall>(
      DelayedCall{c.handle(), std::string(name), &op, now.time + std::max(0.0, delay), rate, now.frame, seq_++}));
  owned_[keyOf(c.handle())].calls.push_back(calls_.back().get());
}

void Scheduler::cancelInvoke(const Component& c, std::string_view name, bool all) {
  if (const Owned* o = ownedBy(c.handle()))
    for (DelayedCall* d : o->calls)
      if (all || d->name == name) d->dead = true;
}

bool Scheduler::isInvoking(const Component& c, std::string_view name) const {
  // An empty name matches any live call here, while cancelInvoke needs its all flag for that.
  if (const Owned* o = ownedBy(c.handle()))
    for (const DelayedCall* d : o->calls)
      if (!d->dead && (name.empty() || d->name == name)) return true;
  return false;
}

void Scheduler::runDelayedCalls(const SchedulerClock& now) {
  std::vector<DelayedCall*> due;
  for (auto& d : calls_)
    if (!d->dead && d->frame < now.frame && now.time + kTimeSlack >= d->due) due.push_back(d.get());
  std::sort(due.begin(), due.end(),
            [](const DelayedCall* x, const DelayedCall* y) { return x->due != y->due ? x->due < y->due : x->seq < y->seq; });
  for (DelayedCall* d : due) {
    // A call that ran earlier in this loop may have cancelled this one.
    if (d->dead) continue;
    auto* c = static_cast<Component*>(HandleTable::lookup(d->owner));
    if (!c || c->destroyQueued_) {
      d->dead = true;
      continue;
    }
    const OperationInfo* op = d->op;
    // Settled before the call, so that a one-shot no longer counts as scheduled while it runs, and
    // a repeating call that cancels itself stays cancelled.
    if (d->rate < 0) {
      d->dead = true;
    } else {
      // Counted from the due time, not from now, so lateness does not add up: due 3.0 with rate
      // 0.5, run at 3.01, is next due at 3.5.
      d->due += d->rate > 0 ? d->rate : now.deltaTime;
      d->frame = now.frame;
    }
    op->call(c, {});  // may schedule or cancel calls; each entry stays where it is until the sweep below
  }
  std::erase_if(calls_, [this](const std::unique_ptr<DelayedCall>& d) {
    if (!d->dead && HandleTable::lookup(d->owner)) return false;
    forget(*d);
    return true;
  });
}

// --- routines --------------------------------------------------------------------------------------

void Scheduler::startRoutine(const Component& c, std::string_view name, Routine r, const SchedulerClock& now) {
  auto e = std::make_unique<RoutineEntry>();
  e->owner = c.handle();
  e->name = std::string(name);
  e->routine = std::move(r);
  RoutineEntry* raw = e.get();
  routines_.push_back(std::move(e));
  owned_[keyOf(raw->owner)].routines.push_back(raw);  // before it runs: it may stop itself
  resume(*raw, now);
}

void Scheduler::resume(RoutineEntry& r, const SchedulerClock& now) {
  // A count, not a flag: a running routine may start another, which nests this call.
  ++running_;
  bool alive = r.routine.resume();
  --running_;
  if (!alive) {
    r.dead = true;
    return;
  }
  const WaitRequest& w = r.routine.wait();
  // A routine that suspended without a wait request goes on in the next frame.
  r.wait = w.kind == WaitKind::None ? WaitKind::NextFrame : w.kind;
  r.frame = now.frame;
  r.due = w.kind == WaitKind::ScaledSeconds ? now.time + w.seconds
          : w.kind == WaitKind::RealSeconds ? now.unscaledTime + w.seconds
                                            : 0;
}

void Scheduler::stopRoutine(const Component& c, std::string_view name, bool all) {
  // A routine that stops itself still runs on to its next wait, and is not resumed after it.
  if (const Owned* o = ownedBy(c.handle()))
    for (RoutineEntry* r : o->routines)
      if (all || r->name == name) r->dead = true;
}

void Scheduler::runRoutines(bool endOfFrame, const SchedulerClock& now) {
  size_t n = routines_.size();
  std::vector<RoutineEntry*> due;
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* r = routines_[i].get();
    if (r->dead) continue;
    bool ready = false;
    if (endOfFrame) {
      // No frame check: a routine that began this wait earlier in the frame resumes now. One that
      // asks again during this pass is not in due, so it waits for the next.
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
    // An inactive object ends the routine rather than pausing it.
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
  std::erase_if(routines_, [this](const std::unique_ptr<RoutineEntry>& r) {
    if (!r->dead && HandleTable::lookup(r->owner)) return false;
    forget(*r);
    return true;
  });
}

void Scheduler::clear() {
  owned_.clear();  // first: a routine's frame that stops routines as it goes finds none
  routines_.clear();
  calls_.clear();
}

}  // namespace mp
