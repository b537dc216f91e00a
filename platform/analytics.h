// The analytics service client: one operation, record an event by name. Events go as JSON lines
// (name, game time, run id) to events.jsonl in the data dir and into the run's records. The client
// can be told to fail on every call, to prove that its failures never reach the game.
#pragma once

#include <string>

namespace mp {

class AnalyticsClient {
 public:
  /// Records one event; throws std::runtime_error when the client fails (its callers catch).
  static void recordEvent(const std::string& name);
  /// From now on every call fails (true) or works (false).
  static void setFailing(bool failing);
  static bool failing();
  /// Back to a working client (a fresh run).
  static void reset();
};

}  // namespace mp
