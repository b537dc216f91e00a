#include "monetisation/custom_analytics.h"

#include "platform/analytics.h"
#include "platform/component.h"
#include "platform/log.h"

#include <stdexcept>

namespace mp {
namespace {

const std::string& need(const std::optional<std::string>& s, const char* what) {
  if (!s) throw std::invalid_argument(std::string("ArgumentNullException: Value cannot be null. Parameter name: ") + what);
  return *s;
}

/// A missing text joined into a name or a line reads as nothing; only the forms that replace
/// spaces in it fail on it.
std::string orEmpty(const std::optional<std::string>& s) { return s ? *s : std::string(); }

std::string underscores(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c == ' ') c = '_';
  return out;
}

/// Runs a report with its whole body guarded: a failure stops it where it happened and is logged.
template <class F>
void guarded(F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    Log::info(std::string("Analytics: Error in Analytics: ") + e.what());
  }
}

/// The body the failed and completed reports share: the event "level_WHAT_LEVEL_NO" (spaces in the
/// level name made underscores; a missing name fails) and its trace line. Returns the level name.
std::string levelEvent(const char* what, const std::optional<std::string>& level,
                       const std::optional<std::string>& levelNo) {
  std::string l = underscores(need(level, "level"));
  const std::string event = std::string("level_") + what + "_" + l + "_" + orEmpty(levelNo);
  AnalyticsClient::recordEvent(event);
  Log::info("Analytics: " + event);
  return l;
}

}  // namespace

void CustomAnalytics::logLevelStarted(const std::optional<std::string>& level, const std::optional<std::string>& levelNo) {
  guarded([&] {
    std::string l = orEmpty(level), n = orEmpty(levelNo);
    Log::info("level  " + l);
    AnalyticsClient::recordEvent("level_started_" + l + "_" + n);
    Log::info("Analytics: level_started" + l + "_" + n);
    Log::info("Analytics: logLevelStarted:" + l + ":" + n);
  });
}

void CustomAnalytics::logLevelFailed(const std::optional<std::string>& level, const std::optional<std::string>& levelNo) {
  guarded([&] { levelEvent("failed", level, levelNo); });
}

void CustomAnalytics::logLevelCompleted(const std::optional<std::string>& level,
                                        const std::optional<std::string>& levelNo) {
  guarded([&] { levelEvent("completed", level, levelNo); });
}

void CustomAnalytics::logLevelStarted(const std::optional<std::string>&, const std::optional<std::string>& level,
                                      const std::optional<std::string>& levelNo) {
  guarded([&] {
    std::string l = underscores(need(level, "level"));
    const std::string n = orEmpty(levelNo);
    AnalyticsClient::recordEvent("level_started_" + l + "_" + n);
    Log::info("Analytics: level_started" + l + "_" + n);
  });
}

void CustomAnalytics::logLevelFailed(const std::optional<std::string>& world, const std::optional<std::string>& level,
                                     const std::optional<std::string>& levelNo) {
  guarded([&] {
    std::string l = levelEvent("failed", level, levelNo);
    Log::info("Analytics: logLevelFailed:" + orEmpty(world) + ":" + l + ":" + orEmpty(levelNo));
  });
}

// The world takes no part in a completed level's report.
void CustomAnalytics::logLevelCompleted(const std::optional<std::string>&, const std::optional<std::string>& level,
                                        const std::optional<std::string>& levelNo) {
  logLevelCompleted(level, levelNo);
}

void CustomAnalytics::logNotificationOpened(const std::optional<std::string>& level) {
  guarded([&] {
    std::string l = orEmpty(level);
    Log::info("level  " + l);
    AnalyticsClient::recordEvent("Open_" + l);
    Log::info("Analytics: Open_" + l);
  });
}

void CustomAnalytics::logDesignEvent(const std::optional<std::string>& eventName) {
  guarded([&] {
    std::string e = underscores(need(eventName, "eventName"));
    AnalyticsClient::recordEvent(e);
    Log::info("Analytics: " + e);
  });
}

namespace {
// A null argument is a missing text.
std::optional<std::string> text(const Value& v) {
  if (v.kind() == Value::Kind::Text) return v.asText();
  if (v.isNull()) return std::nullopt;
  return v.toString();
}
}  // namespace

void CustomAnalytics::registerType() {
  // A static class, registered so that scenarios can call its operations
  // (`call CustomAnalytics::logLevelStarted "Jeep_Mode" "0"`).
  auto& info = const_cast<TypeInfo&>(ClassBuilder<StaticClass<CustomAnalytics>>("CustomAnalytics").info());
  auto add = [&](const char* name, int arity, std::function<void(std::span<const Value>)> fn) {
    info.staticOperations.push_back({name, arity, [fn](std::span<const Value> a) {
                                       fn(a);
                                       return Value();
                                     }});
  };
  add("logLevelStarted", 2, [](auto a) { logLevelStarted(text(a[0]), text(a[1])); });
  add("logLevelFailed", 2, [](auto a) { logLevelFailed(text(a[0]), text(a[1])); });
  add("logLevelCompleted", 2, [](auto a) { logLevelCompleted(text(a[0]), text(a[1])); });
  add("logLevelStarted", 3, [](auto a) { logLevelStarted(text(a[0]), text(a[1]), text(a[2])); });
  add("logLevelFailed", 3, [](auto a) { logLevelFailed(text(a[0]), text(a[1]), text(a[2])); });
  add("logLevelCompleted", 3, [](auto a) { logLevelCompleted(text(a[0]), text(a[1]), text(a[2])); });
  add("logNotificationOpened", 1, [](auto a) { logNotificationOpened(text(a[0])); });
  add("logDesignEvent", 1, [](auto a) { logDesignEvent(text(a[0])); });
}

}  // namespace mp
