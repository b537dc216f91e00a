#include "platform/system.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace mp {
namespace {
bool gLive = false;
bool gQuit = false;
// Openers started and not yet waited for: an opener that ended stays in the process table until
// it is, so each open first waits for those that are done.
std::vector<pid_t> gOpeners;
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int sig) {
  if (gStopSignal != 0) {
    // Asked twice: the player wants out now.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  gStopSignal = sig;
}

void reapOpeners() {
  std::erase_if(gOpeners, [](pid_t pid) {
    int status;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}
}  // namespace

bool System::isSafeUrl(const std::string& url) {
  if (url.size() > 2048) return false;
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

void System::openUrl(const std::string& url) {
  if (!isSafeUrl(url)) {
    Log::warning("Refused to open a web address that is not a plain http(s) address");
    return;
  }
  if (Engine::exists()) Engine::current().records().addOpened(url);
  if (!gLive) return;
  const char* opener = std::getenv("MOTORPOOL_OPENER");
  std::string prog = opener && *opener ? opener : "xdg-open";
  // An argument vector, no shell: the address is one argument whatever it holds.
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  reapOpeners();
  pid_t pid;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
    // Whether an opener is installed says nothing about the game: a replay elsewhere must not differ.
    Log::machine(LogLevel::Warning, "Could not start " + prog + " to open a web address");
    return;
  }
  gOpeners.push_back(pid);
}

void System::quit() {
  gQuit = true;
  if (Engine::exists()) Engine::current().records().addQuit();
}

bool System::quitRequested() { return gQuit; }

void System::catchStopSignals() {
  struct sigaction sa{};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  // Calls under way go on: the stop is seen between frames, not as a failed read or write.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

int System::stopSignal() { return gStopSignal; }
const char* System::stopSignalName() {
  return gStopSignal == SIGINT ? "SIGINT" : gStopSignal == SIGTERM ? "SIGTERM" : "no signal";
}
void System::clearStopSignal() { gStopSignal = 0; }
void System::setLive(bool live) {
  gLive = live;
  gQuit = false;
}

}  // namespace mp
