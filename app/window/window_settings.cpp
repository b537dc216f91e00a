#include "app/window/window_settings.h"

#include "platform/files.h"
#include "platform/log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mp {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

/// A whole number in [lo, hi] under `key`, or nothing (with the fault added to `faults`).
std::optional<int> whole(const nlohmann::json& doc, const char* key, int lo, int hi, std::string& faults) {
  auto it = doc.find(key);
  if (it == doc.end()) return std::nullopt;
  // JSON has no NaN; a number too large for a double reads as infinity and is no integer either.
  // A whole number is signed or unsigned here; one past long long's range wraps to a negative
  // number, below every range asked for (lo is never negative).
  if (it->is_number_integer()) {
    long long v = it->get<long long>();
    if (v >= lo && v <= hi) return static_cast<int>(v);
  }
  faults += std::string(faults.empty() ? "" : "; ") + "\"" + key + "\" is " + it->dump().substr(0, 40) +
            ", not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return std::nullopt;
}

}  // namespace

WindowSettings WindowSettings::load(const std::string& path) {
  WindowSettings s;
  std::string text, why;
  switch (Files::read(path, text, why, kMaxFileBytes)) {
    case Files::Status::Ok: break;
    case Files::Status::Missing: return s;  // a first launch
    case Files::Status::TooLarge:
      Log::machine(LogLevel::Warning, "window settings: " + quoted(path) + " is larger than " + std::to_string(kMaxFileBytes >> 10) +
                   " KB, not a settings file; the defaults are used");
      return s;
    default: Log::machine(LogLevel::Warning, "window settings: " + why + "; the defaults are used"); return s;
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::machine(LogLevel::Warning, "window settings: " + quoted(path) + " is not a JSON object; the defaults are used");
    return s;
  }
  std::string faults;
  s.quality = whole(doc, "quality", 0, 5, faults);
  s.width = whole(doc, "width", kMinSize, kMaxSize, faults);
  s.height = whole(doc, "height", kMinSize, kMaxSize, faults);
  if (!s.width || !s.height) {
    if (s.width || s.height) faults += std::string(faults.empty() ? "" : "; ") + "a size needs both \"width\" and \"height\"";
    s.width.reset(), s.height.reset();
  }
  if (!faults.empty()) Log::machine(LogLevel::Warning, "window settings: " + quoted(path) + ": " + faults + "; the defaults are used there");
  return s;
}

std::string WindowSettings::text() const {
  nlohmann::json doc = nlohmann::json::object();
  if (quality) doc["quality"] = *quality;
  if (width && height) doc["width"] = *width, doc["height"] = *height;
  return doc.dump(1) + "\n";
}

bool WindowSettings::save(const std::string& path) const {
  auto fail = [&](const std::string& why) {
    Log::machine(LogLevel::Warning, "window settings: cannot write " + quoted(path) + ": " + why);
    return false;
  };
  // Only a file (or nothing) is replaced: a directory, a FIFO or a device in its place is someone
  // else's, and stays.
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return fail("something other than a file stands there");
  // A name of this process's own, so that two games writing at once never share a half-written file.
  static std::atomic<unsigned> serial{0};
  std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  bool ok = Files::writeAll(fd, text()) && ::fsync(fd) == 0;
  int err = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  if (ok) err = errno;
  ::unlink(tmp.c_str());
  return fail(std::strerror(err));
}

}  // namespace mp
