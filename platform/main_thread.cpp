/*
 * Keeps the main thread's id, at first that of the thread running static initialisation, and
 * counts checks made from others; both are atomic, so any thread may ask.
 */
#include "platform/main_thread.h"

#include <atomic>
#include <thread>

namespace mp {
namespace {
std::atomic<std::thread::id> gMain{std::this_thread::get_id()};
std::atomic<int64_t> gFaults{0};
}  // namespace

void MainThread::adopt() { gMain = std::this_thread::get_id(); }
bool MainThread::isCurrent() { return std::this_thread::get_id() == gMain.load(); }
bool MainThread::check() {
  if (isCurrent()) return true;
  ++gFaults;
  return false;
}
int64_t MainThread::faults() { return gFaults.load(); }
void MainThread::clearFaults() { gFaults = 0; }

}  // namespace mp
