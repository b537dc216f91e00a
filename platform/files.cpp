#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mp {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string notRegular(const std::string& path, mode_t mode) {
  const char* kind = kindOf(mode);
  if (std::strcmp(kind, "not a regular file") == 0) return quoted(path) + " is not a regular file";
  return quoted(path) + " is " + kind + ", not a regular file";
}

}  // namespace

Files::Status Files::read(const std::string& path, std::string& out, std::string& why, size_t maxBytes) {
  out.clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    why = quoted(path) + ": " + std::strerror(err);
    return err == ENOENT || err == ENOTDIR ? Status::Missing : Status::Unreadable;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = notRegular(path, st.st_mode);
    ::close(fd);
    return Status::NotRegular;
  }
  auto tooLarge = [&] {
    why = quoted(path) + " is larger than " + std::to_string(maxBytes >> 20) + " MB, far beyond any real file of its kind";
    ::close(fd);
    out.clear();
    return Status::TooLarge;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  // The size seen may be stale (a file still growing, or one of the kernel's that says 0): the
  // read stops at the cap whatever it said.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = quoted(path) + ": " + std::strerror(errno);
      ::close(fd);
      out.clear();
      return Status::Unreadable;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) return tooLarge();
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return Status::Ok;
}

namespace {

int openForWriting(const std::string& path, int flags, std::string& why) {
  // O_NONBLOCK: a FIFO with no reader then fails at once (ENXIO) instead of waiting for one.
  // Emptying waits until the file is known to be a regular one: a device is never truncated.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags, 0644);
  if (fd < 0) {
    int err = errno;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      why = notRegular(path, st.st_mode);
    } else {
      why = quoted(path) + ": " + std::strerror(err);
    }
    return -1;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = notRegular(path, st.st_mode);
    ::close(fd);
    return -1;
  }
  // Writes to a regular file do not block; the flag is cleared so a short write never comes of it.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int Files::openAppend(const std::string& path, std::string& why) { return openForWriting(path, O_APPEND, why); }

int Files::openWrite(const std::string& path, std::string& why) {
  int fd = openForWriting(path, 0, why);
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    why = quoted(path) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool Files::writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint64_t Files::fnv1a(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace mp
