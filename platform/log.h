// The engine log: information, warning and error lines with their exact text, written to stderr,
// to a file in the data dir when one is opened, and kept in memory for tests and scenarios.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

enum class LogLevel { Info, Warning, Error };

/// "info", "warning" or "error".
std::string_view logLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
  int64_t frame = 0;    ///< frame number when written
  double time = 0;      ///< scaled game time when written
  double realTime = 0;  ///< unscaled time since the run began
  /// About the machine around the game (a helper program that could not start), not the game's
  /// own state: the same session on another machine may not write it.
  bool machine = false;
};

/// Where the frame and clock figures of a line come from; the engine installs one.
struct LogClock {
  int64_t frame = 0;
  double time = 0;
  double realTime = 0;
};

class Log {
 public:
  /// Writes a line at information level.
  static void info(std::string_view text);
  static void warning(std::string_view text);
  static void error(std::string_view text);
  static void write(LogLevel level, std::string_view text);
  /// Writes a line about the machine around the game rather than the game (LogLine::machine).
  static void machine(LogLevel level, std::string_view text);

  /// Lines written since the run began or since the last clearCapture(), oldest first.
  static const std::vector<LogLine>& captured();
  static void clearCapture();

  /// Whether lines also go to stderr (default on; the scenario runner turns it off).
  static void setStderr(bool on);
  /// Also appends every line to this file; an empty path closes it. Returns false when the file
  /// cannot be opened (the log goes on without it).
  static bool openFile(const std::string& path);
  /// Called with every line as it is written (the scenario runner's --verbose).
  static void setListener(std::function<void(const LogLine&)> listener);
  static void setClock(std::function<LogClock()> clock);

 private:
  static void writeLine(LogLevel level, std::string_view text, bool machine);
};

/// Booleans in log and label texts print as "True" and "False".
inline std::string boolText(bool b) { return b ? "True" : "False"; }

}  // namespace mp
