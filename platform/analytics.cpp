/*
 * Adds a named event to the running engine's records, then appends it as a JSON line when a data
 * directory is set. The failure flag belongs to the process, not to an engine, so it carries over
 * from run to run until cleared.
 */
#include "platform/analytics.h"

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <set>
#include <stdexcept>

namespace mp {
namespace {
bool gFailing = false;
}

void AnalyticsClient::recordEvent(const std::string& name) {
  // Tested ahead of the engine check, so a failing client throws even when no engine exists, and
  // nothing has been recorded by then.
  if (gFailing) throw std::runtime_error("AnalyticsException: the analytics service is unavailable");
  if (!Engine::exists()) return;
  Engine& e = Engine::current();
  e.records().addEvent(name);
  if (e.settings().dataDir.empty()) return;
  const std::string path = e.settings().dataDir + "/events.jsonl";
  std::string why;
  int fd = Files::openAppend(path, why);
  if (fd < 0) {
    // The event stays recorded for the run; the file is a convenience, refused once per file.
    static std::set<std::string> refused;
    if (refused.insert(path).second) Log::warning("Analytics: events are not written to a file: " + why);
    return;
  }
  nlohmann::json line = {{"name", name}, {"time", e.time()}, {"run", e.settings().runId}};
  Files::writeAll(fd, line.dump() + "\n");
  ::close(fd);
}

void AnalyticsClient::setFailing(bool f) { gFailing = f; }
bool AnalyticsClient::failing() { return gFailing; }
void AnalyticsClient::reset() { gFailing = false; }

}  // namespace mp
