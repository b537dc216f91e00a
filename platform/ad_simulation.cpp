#include "platform/ad_simulation.h"

#include <charconv>
#include <cstdio>
#include <cmath>

namespace mp {
namespace {

AdNetworkSimulation gAdmob, gOrvel;

bool parseNumber(std::string_view text, double& out) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

struct Option {
  const char* name;
  const char* kind;
  const char* meaning;
  std::string (*set)(AdNetworkSimulation&, std::string_view);
};

std::string setSeconds(double& field, std::string_view v) {
  double d;
  if (!parseNumber(v, d) || d < 0) return "takes a number of seconds, 0 or more";
  field = d;
  return {};
}

std::string setCount(int& field, std::string_view v) {
  double d;
  if (!parseNumber(v, d) || d < 0 || d != std::floor(d) || d > 1e9) return "takes a whole number, 0 or more";
  field = static_cast<int>(d);
  return {};
}

const Option kOptions[] = {
    {"initDelay", "seconds", "real time from initialisation to the network being ready",
     [](AdNetworkSimulation& n, std::string_view v) { return setSeconds(n.initDelay, v); }},
    {"fill", "0..1", "chance that a load request gets an ad",
     [](AdNetworkSimulation& n, std::string_view v) -> std::string {
       double d;
       if (!parseNumber(v, d) || d < 0 || d > 1) return "takes a number from 0 to 1";
       n.fill = d;
       return {};
     }},
    {"loadDelay", "seconds", "real time a load request takes to answer",
     [](AdNetworkSimulation& n, std::string_view v) { return setSeconds(n.loadDelay, v); }},
    {"failLoads", "count", "the next N load requests fail",
     [](AdNetworkSimulation& n, std::string_view v) { return setCount(n.failLoads, v); }},
    {"failShows", "count", "the next N show requests fail to show",
     [](AdNetworkSimulation& n, std::string_view v) { return setCount(n.failShows, v); }},
    {"playerAction", "watch|skip|close", "what the player does with an ad on screen",
     [](AdNetworkSimulation& n, std::string_view v) -> std::string {
       if (v != "watch" && v != "skip" && v != "close") return "takes watch, skip or close";
       n.playerAction = std::string(v);
       return {};
     }},
};

std::string defaultText(const AdNetworkSimulation& d, std::string_view option) {
  auto num = [](double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", x);
    return std::string(buf);
  };
  if (option == "initDelay") return num(d.initDelay);
  if (option == "fill") return num(d.fill);
  if (option == "loadDelay") return num(d.loadDelay);
  if (option == "failLoads") return std::to_string(d.failLoads);
  if (option == "failShows") return std::to_string(d.failShows);
  return d.playerAction;
}

}  // namespace

AdNetworkSimulation* AdSimulation::network(std::string_view name) {
  if (name == "admob") return &gAdmob;
  if (name == "orvel") return &gOrvel;
  return nullptr;
}

std::string AdSimulation::set(std::string_view networkName, std::string_view option, std::string_view value) {
  AdNetworkSimulation* n = network(networkName);
  if (!n) return "unknown ad network '" + std::string(networkName) + "' (admob or orvel)";
  for (const Option& o : kOptions)
    if (option == o.name) {
      std::string err = o.set(*n, value);
      return err.empty() ? err : std::string(o.name) + " " + err;
    }
  std::string known;
  for (const Option& o : kOptions) known += (known.empty() ? "" : ", ") + std::string(o.name);
  return "unknown ad option '" + std::string(option) + "' (" + known + ")";
}

std::vector<std::string> AdSimulation::optionHelp() {
  std::vector<std::string> out;
  AdNetworkSimulation defaults;
  for (const Option& o : kOptions)
    out.push_back(std::string(o.name) + " " + o.kind + " (default " + defaultText(defaults, o.name) + "): " +
                  o.meaning);
  return out;
}

void AdSimulation::reset() { gAdmob = gOrvel = AdNetworkSimulation{}; }

}  // namespace mp
