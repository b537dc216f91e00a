/*
 * Spawns a program with its output going into a pipe, reads the pipe to its end and only then
 * waits for the exit status. Reading first matters: a child that prints more than the pipe holds
 * would block while the parent waited for it. The two helpers prepare such runs by splitting an
 * argument line and by checking PATH for a program.
 */
#include "common/run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace mp::test {

ProcessResult runProcess(const std::vector<std::string>& argv, bool mergeStderr, const std::vector<std::string>& env) {
  ProcessResult r;
  if (argv.empty()) return r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (mergeStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // The spawn call wants mutable char pointers. They point into these copies, which must stay
  // alive and unchanged until it returns.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> cenv;
  for (auto& e : envStore) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held its write end open, read would never report end of file and the loop
  // below would hang.
  close(fds[1]);
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (rc != 0) return r;
  int st = 0;
  // A child ended by a signal leaves status at -1, but its output is kept.
  if (waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

std::vector<std::string> splitArgs(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  // Runs of blanks count as one separator, so no empty argument comes out.
  for (std::string a; in >> a;) out.push_back(a);
  return out;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::istringstream dirs(path);
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace mp::test
