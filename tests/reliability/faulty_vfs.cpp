/*
 * Puts a VFS named "mp-faulty" in front of the system's and returns an error in place of chosen
 * calls. xOpen opens the real file inside the shim's own buffer and gives SQLite the shim's method
 * table; the read, write, sync and lock methods then ask due() before passing a call on. The armed
 * fault and its counters are globals, so calls on different files and connections add up in one
 * count. install() must come before any database is opened that is meant to go through the shim.
 */
#include "reliability/faulty_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace mp::rel {
namespace {

// Null until the first install(), which also makes it the sign that gShim has been filled in.
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gShim;
FaultKind gKind = FaultKind::Read;
uint64_t gTarget = 0, gCalls = 0, gFailed = 0;
bool gSticky = false;
bool gBusy = false;  ///< locks are refused as held elsewhere, not failed

/// Counts a call of that kind and says whether it is to fail.
bool due(FaultKind kind) {
  // Calls of other kinds are neither counted nor failed.
  if (kind != gKind) return false;
  ++gCalls;
  // The count is raised first, so call numbers start at 1. With gTarget 3, calls 1 and 2 pass and
  // 3 fails; call 4 fails only when sticky.
  bool fail = gTarget != 0 && (gCalls == gTarget || (gSticky && gCalls > gTarget));
  gFailed += fail;
  return fail;
}

/// The shim's file: the real file's methods behind ours. The real file lives right after it.
struct ShimFile {
  // Must stay the first member: SQLite holds a pointer to it, and shim() casts that pointer back
  // to the whole struct.
  sqlite3_file base;
  // The room behind the struct exists because install() adds the real VFS's szOsFile to the size
  // SQLite allocates for each file.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return shim(f)->real(); }

int xClose(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  if (due(FaultKind::Read)) return SQLITE_IOERR_READ;
  return real(f)->pMethods->xRead(real(f), buf, amt, off);
}
int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  // The error is returned before anything is passed on, so a failed write leaves the real file as
  // it was.
  if (due(FaultKind::Write)) return SQLITE_IOERR_WRITE;
  return real(f)->pMethods->xWrite(real(f), buf, amt, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  // Truncation changes the file too, so it is counted among the writes.
  if (due(FaultKind::Write)) return SQLITE_IOERR_TRUNCATE;
  return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  if (due(FaultKind::Sync)) return SQLITE_IOERR_FSYNC;
  return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) {
  // SQLite treats busy as a lock held by someone else, which may be retried, but an I/O error as a
  // failing disk.
  if (due(FaultKind::Lock)) return gBusy ? SQLITE_BUSY : SQLITE_IOERR_LOCK;
  return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  // Only taking a lock can fail; SQLite does not expect a release to.
  if ((flags & SQLITE_SHM_LOCK) && due(FaultKind::Lock)) return gBusy ? SQLITE_BUSY : SQLITE_IOERR_SHMLOCK;
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) {
  // Reads through a memory map would bypass the counted reads: decline, and SQLite reads instead.
  (void)f, (void)off, (void)amt;
  *out = nullptr;
  // Success with a null pointer is how a fetch is declined; an error code here would fail the read
  // itself.
  return SQLITE_OK;
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
  // xFetch hands out no pointers, so p is expected to be null and there is nothing to release.
  return p ? real(f)->pMethods->xUnfetch(real(f), off, p) : SQLITE_OK;
}

// Entries are matched by position, so their order must follow sqlite3_io_methods; 3 is the version
// that includes xFetch and xUnfetch.
const sqlite3_io_methods kMethods = {
    3,          xClose,       xRead,     xWrite,      xTruncate,
    xSync,      xFileSize,    xLock,     xUnlock,     xCheckReservedLock,
    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
    xShmBarrier, xShmUnmap,   xFetch,    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  ShimFile* s = shim(f);
  // Cleared so that a null pMethods after the open reliably means there is no real file to close.
  std::memset(s->real(), 0, static_cast<size_t>(gReal->szOsFile));
  s->base.pMethods = nullptr;
  int rc = gReal->xOpen(gReal, name, s->real(), flags, outFlags);
  // SQLite calls xClose when pMethods is set, even after a failed open, so set it only with a real file.
  if (s->real()->pMethods) s->base.pMethods = &kMethods;
  return rc;
}

// This and the calls below pass gReal, not the shim they were called with, because the real VFS's
// functions expect their own object.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return gReal->xDelete(gReal, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gReal->xAccess(gReal, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return gReal->xFullPathname(gReal, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return gReal->xDlOpen(gReal, name); }
void xDlError(sqlite3_vfs*, int n, char* msg) { gReal->xDlError(gReal, n, msg); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return gReal->xDlSym(gReal, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { gReal->xDlClose(gReal, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); }
int xSleep(sqlite3_vfs*, int us) { return gReal->xSleep(gReal, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return gReal->xCurrentTime(gReal, t); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return gReal->xGetLastError(gReal, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return gReal->xCurrentTimeInt64(gReal, t); }

}  // namespace

const char* faultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Read: return "read";
    case FaultKind::Write: return "write";
    case FaultKind::Sync: return "sync";
    case FaultKind::Lock: return "lock";
    // Count is no real kind; it leaves the switch and gets "?", as would a value outside the enum.
    case FaultKind::Count: break;
  }
  return "?";
}

void FaultyVfs::install() {
  if (!gReal) {
    sqlite3_initialize();
    // Looked up by name, so the result does not depend on which VFS is the default.
    gReal = sqlite3_vfs_find("unix");
    // Version 2: everything up to xCurrentTimeInt64; no system-call overrides.
    gShim = sqlite3_vfs{
        2, static_cast<int>(sizeof(ShimFile)) + gReal->szOsFile, gReal->mxPathname, nullptr, "mp-faulty", nullptr,
        xOpen, xDelete, xAccess, xFullPathname, xDlOpen, xDlError, xDlSym, xDlClose,
        xRandomness, xSleep, xCurrentTime, xGetLastError, xCurrentTimeInt64,
        nullptr, nullptr, nullptr,
    };
  }
  // Runs on every call, since uninstall() may have moved the default; registering the same VFS
  // again is allowed.
  sqlite3_vfs_register(&gShim, 1);
}

void FaultyVfs::uninstall() {
  // The shim stays registered under its name and only stops being the default, so files already
  // open through it keep their methods.
  if (gReal) sqlite3_vfs_register(gReal, 1);
}

void FaultyVfs::arm(FaultKind kind, uint64_t n, bool sticky) {
  gKind = kind;
  gTarget = n;
  gSticky = sticky;
  gBusy = false;
  gCalls = gFailed = 0;
}

void FaultyVfs::armBusy(uint64_t n) {
  arm(FaultKind::Lock, n);
  // Has to follow arm(), which resets gBusy to false.
  gBusy = true;
}

uint64_t FaultyVfs::calls() { return gCalls; }
uint64_t FaultyVfs::failed() { return gFailed; }

}  // namespace mp::rel
