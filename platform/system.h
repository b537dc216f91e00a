// The world outside the game: opening a web address in the system browser, and quitting.
// Headless nothing leaves the process: requests are logged and kept in the run's records.
#pragma once

#include <string>
#include <vector>

namespace mp {

class System {
 public:
  /// Opens an http or https address. Anything else is refused with a warning. In the window the
  /// opener (xdg-open, or $MOTORPOOL_OPENER) is spawned with the address as one argument, never
  /// through a shell.
  static void openUrl(const std::string& url);
  /// Asks the application to quit.
  static void quit();
  static bool quitRequested();
  /// Whether requests really leave the process (the window turns this on).
  static void setLive(bool live);
  /// An address the opener may be given: http(s), no control characters, no blanks, bounded length.
  static bool isSafeUrl(const std::string& url);

  /// From now on SIGTERM and SIGINT only ask the program to stop: each front end finishes the frame
  /// it is in, closes the progress store and exits 0. A second such signal ends it at once.
  static void catchStopSignals();
  /// The stop signal received (SIGTERM or SIGINT), or 0 when none was.
  static int stopSignal();
  /// "SIGTERM" or "SIGINT", for the line a front end prints as it stops.
  static const char* stopSignalName();
  /// Forgets a stop signal received (tests).
  static void clearStopSignal();
};

}  // namespace mp
