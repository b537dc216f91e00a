#include "platform/analytics.h"

#include "platform/engine.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace mp {
namespace {
bool gFailing = false;
}

void AnalyticsClient::recordEvent(const std::string& name) {
  if (gFailing) throw std::runtime_error("AnalyticsException: the analytics service is unavailable");
  if (!Engine::exists()) return;
  Engine& e = Engine::current();
  e.records().addEvent(name);
  if (e.settings().dataDir.empty()) return;
  std::ofstream out(e.settings().dataDir + "/events.jsonl", std::ios::app);
  if (!out) return;  // the event stays recorded for the run; the file is a convenience
  nlohmann::json line = {{"name", name}, {"time", e.time()}, {"run", e.settings().runId}};
  out << line.dump() << "\n";
}

void AnalyticsClient::setFailing(bool f) { gFailing = f; }
bool AnalyticsClient::failing() { return gFailing; }
void AnalyticsClient::reset() { gFailing = false; }

}  // namespace mp
