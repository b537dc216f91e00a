// The window's own settings, kept between launches in a small file of its own in the data dir
// ("window.json"; the progress store is the game's): the quality level and the window's size.
//
// The file may be anything: not JSON, numbers out of range, a directory or a FIFO in its place, a
// second copy of the game writing it at the same moment. Reading never blocks and never fails the
// launch: what is unusable is left at its default, with one warning line. Writing goes to a file of
// its own beside it and is renamed into place, so a reader sees the old file or the new one whole;
// something that is not a file in its place is left alone.
#pragma once

#include <optional>
#include <string>

namespace mp {

struct WindowSettings {
  static constexpr const char* kFileName = "window.json";
  /// The same bounds as `play --size`.
  static constexpr int kMinSize = 64, kMaxSize = 16384;
  /// Far above any real file: a larger one is not ours.
  static constexpr size_t kMaxFileBytes = 64u << 10;

  std::optional<int> quality;        ///< 0..5
  std::optional<int> width, height;  ///< both or neither

  /// The settings in the file at `path`; unset where the file is missing (silently) or where what
  /// it holds cannot be used (one warning line names the file and the fault).
  static WindowSettings load(const std::string& path);
  /// Writes the settings to `path` atomically; false, with a warning line, when it cannot (and
  /// then whatever stands at `path` is as it was).
  bool save(const std::string& path) const;
  /// The file's text for these settings.
  std::string text() const;

  bool operator==(const WindowSettings& o) const {
    return quality == o.quality && width == o.width && height == o.height;
  }
};

}  // namespace mp
