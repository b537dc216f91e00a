// Files the program reads or appends to: each one must be a regular file (a FIFO would block, a
// device like /dev/zero never ends), is opened without blocking, and a read is capped far above any
// real scene, clip or scenario. A refusal is one line that names the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mp {

class Files {
 public:
  /// Far above any real content file (the shipped scenes, templates and clips are a few hundred
  /// kilobytes at most), and small enough that reading one never strains memory.
  static constexpr size_t kMaxReadBytes = 64u << 20;

  enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };

  /// Reads the whole file into out. On anything but Ok, why is one clear line that names the file
  /// (in double quotes) and says what is wrong.
  static Status read(const std::string& path, std::string& out, std::string& why,
                     size_t maxBytes = kMaxReadBytes);
  /// Opens the file for appending (created when missing, mode 0644) and returns its descriptor,
  /// or -1 with why set when it is not a regular file or cannot be opened. Never blocks.
  static int openAppend(const std::string& path, std::string& why);
  /// Opens the file for writing from its start (created when missing, mode 0644, emptied), or -1
  /// with why set when it is not a regular file or cannot be opened. Never blocks.
  static int openWrite(const std::string& path, std::string& why);
  /// Writes all of text to the descriptor; false when some of it could not be written.
  static bool writeAll(int fd, const std::string& text);
  /// The 64-bit FNV-1a hash of the bytes: the checksum a file of ours carries, and the game
  /// state's hash in a recording.
  static uint64_t fnv1a(std::string_view bytes);
};

}  // namespace mp
