#include "platform/system.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <spawn.h>
#include <sys/wait.h>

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
    Log::warning("Could not start " + prog + " to open a web address");
    return;
  }
  gOpeners.push_back(pid);
}

void System::quit() {
  gQuit = true;
  if (Engine::exists()) Engine::current().records().addQuit();
}

bool System::quitRequested() { return gQuit; }
void System::setLive(bool live) {
  gLive = live;
  gQuit = false;
}

}  // namespace mp
