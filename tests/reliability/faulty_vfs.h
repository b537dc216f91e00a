// A SQLite VFS over the system's own that fails the nth read, write, sync or lock it is asked for,
// so that a test can walk a fault through every step of a session. Installed as the default VFS,
// so the store under test picks it up without knowing about it.
#pragma once

#include <cstdint>

namespace mp::rel {

enum class FaultKind { Read, Write, Sync, Lock, Count };
const char* faultKindName(FaultKind kind);

class FaultyVfs {
 public:
  /// Makes the shim the default VFS (idempotent); uninstall() makes the system's VFS default again.
  static void install();
  static void uninstall();
  /// Fails the nth call (from 1) of that kind from now on; with `sticky`, also every later one, as
  /// a dying disk would. n = 0 fails nothing and only counts.
  static void arm(FaultKind kind, uint64_t n, bool sticky = false);
  /// Refuses the nth lock (from 1) from now on as busy, as when another process holds it at that
  /// moment; counted as calls of FaultKind::Lock.
  static void armBusy(uint64_t n);
  static void disarm() { arm(FaultKind::Read, 0); }
  /// Calls of the armed kind since arm().
  static uint64_t calls();
  /// Calls that were failed since arm().
  static uint64_t failed();
};

}  // namespace mp::rel
