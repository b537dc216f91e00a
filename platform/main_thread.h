// The main thread: where every engine callback, routine, log line and store access must run. Code
// that another thread could reach checks here; a call from elsewhere is counted as a thread fault
// (scenarios expect none), and MainThreadQueue carries work from other threads to the main one.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace mp {

class MainThread {
 public:
  /// Makes the calling thread the main one (the engine does this when it starts).
  static void adopt();
  static bool isCurrent();
  /// Counts a fault when the calling thread is not the main one; returns whether it is.
  static bool check();
  /// Faults since the run began or since the last clearFaults().
  static int64_t faults();
  static void clearFaults();
};

/// A queue that any thread posts to and the main thread drains, in posting order.
template <class T>
class MainThreadQueue {
 public:
  void post(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  /// Everything posted so far, oldest first.
  std::vector<T> drain() {
    std::lock_guard lock(mutex_);
    std::vector<T> out;
    out.swap(items_);
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
};

}  // namespace mp
