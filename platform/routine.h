// Routines: operations that run in steps, written as C++20 coroutines. Between steps a routine
// waits scaled seconds, real seconds, one frame, or until the end of the frame:
//
//   Routine GameManager::Resume_delay() {
//     co_await WaitRealSeconds{3};
//     ...
//   }
//
// A routine belongs to the component that started it and ends with it (destroyed, or its object
// deactivated, or its scene unloaded). The engine resumes routines on the main thread only.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace mp {

enum class WaitKind { None, ScaledSeconds, RealSeconds, NextFrame, EndOfFrame };

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  /// Runs the routine to its next wait; returns false when it has finished.
  bool resume() {
    if (done()) return false;
    h_.promise().wait = {};
    h_.resume();
    return !h_.done();
  }
  const WaitRequest& wait() const { return h_.promise().wait; }

 private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = request; }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits this many seconds of scaled time (stands still while the time scale is 0).
struct WaitSeconds {
  double seconds;
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::ScaledSeconds, seconds}}; }
};
/// Waits this many seconds of real (unscaled) time; runs while the game is paused.
struct WaitRealSeconds {
  double seconds;
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::RealSeconds, seconds}}; }
};
/// Waits until the next frame.
struct NextFrame {
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::NextFrame, 0}}; }
};
/// Waits until the end of this frame, after drawing.
struct EndOfFrame {
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::EndOfFrame, 0}}; }
};

}  // namespace mp
