// Turns the game's level reports into analytics event names, records each as one event, traces it
// in the log, and keeps every failure of the client away from its callers.
#pragma once

#include <optional>
#include <string>

namespace mp {

class CustomAnalytics {
 public:
  // A missing text (nullopt) is a failure inside the operation, logged and swallowed.
  static void logLevelStarted(const std::optional<std::string>& level, const std::optional<std::string>& levelNo);
  static void logLevelFailed(const std::optional<std::string>& level, const std::optional<std::string>& levelNo);
  static void logLevelCompleted(const std::optional<std::string>& level, const std::optional<std::string>& levelNo);
  static void logLevelStarted(const std::optional<std::string>& world, const std::optional<std::string>& level,
                              const std::optional<std::string>& levelNo);
  static void logLevelFailed(const std::optional<std::string>& world, const std::optional<std::string>& level,
                             const std::optional<std::string>& levelNo);
  static void logLevelCompleted(const std::optional<std::string>& world, const std::optional<std::string>& level,
                                const std::optional<std::string>& levelNo);
  static void logNotificationOpened(const std::optional<std::string>& level);
  static void logDesignEvent(const std::optional<std::string>& eventName);

  static void registerType();
};

}  // namespace mp
