/*
 * Keeps the settings of the two simulated ad networks and changes them from option text. One
 * table, kOptions, gives each option its scope, its help text, a setter and a function that prints
 * its default. AdSimulation::set finds the row, checks network and kind, runs the setter, and only
 * after a success tells the running networks; optionHelp prints the same rows. The settings are
 * globals outside any engine, so they last until reset puts them back.
 */
#include "platform/ad_simulation.h"

#include "platform/ad_networks.h"
#include "platform/engine.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace mp {
namespace {

// Their addresses matter too: set tells which network it has by comparing the looked-up pointer
// with &gAdmob.
AdNetworkOptions gAdmob, gOrvel;

// Indexed by the value of AdSimKind, so the order must follow that enum. Each name followed by a
// dash is also the prefix that set looks for in kind options.
const char* const kKindNames[kAdSimKinds] = {"interstitial", "rewarded", "small", "medium"};

// Succeeds only when the whole text is one finite number: "1.5s" stops at the s and fails, and
// "inf" parses but is refused by isfinite.
bool parseNumber(std::string_view text, double& out) {
  if (text.empty()) return false;
  // from_chars accepts a leading minus but no leading plus.
  if (text.front() == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::string setSeconds(double& field, std::string_view v) {
  double d;
  // NaN would pass both comparisons, but parseNumber has already refused it. A refused text leaves
  // the field as it was.
  if (!parseNumber(v, d) || d < 0 || d > 1e9) return "takes a number of seconds, 0 or more";
  field = d;
  return {};
}

/// One word of an option that takes a choice, and what it sets.
template <class E>
struct Choice {
  const char* name;
  E value;
};

// Stores the value whose word matches exactly, or leaves the field alone and returns the accepted
// words. The list is built while searching, so it is complete only when nothing matched.
template <class E, size_t N>
std::string setChoice(E& field, std::string_view v, const Choice<E> (&choices)[N]) {
  std::string names;
  for (size_t i = 0; i < N; ++i) {
    if (v == choices[i].name) {
      field = choices[i].value;
      return {};
    }
    // The last word is joined with "or" and the ones between with commas: three words give "ok,
    // fail or never", two give "ok or error".
    names += i == 0 ? "" : i + 1 == N ? " or " : ", ";
    names += choices[i].name;
  }
  return "takes " + names;
}

// The reverse of setChoice, used to print defaults. A value missing from the table gives an empty
// text, so a new enumerator needs an entry here as well.
template <class E, size_t N>
std::string choiceName(E value, const Choice<E> (&choices)[N]) {
  for (const Choice<E>& c : choices)
    if (c.value == value) return c.name;
  return {};
}

constexpr Choice<AdInitMode> kInitModes[] = {{"ok", AdInitMode::Ok}, {"fail", AdInitMode::Fail}, {"never", AdInitMode::Never}};
constexpr Choice<AdLoadMode> kLoadModes[] = {{"fill", AdLoadMode::Fill}, {"error", AdLoadMode::Error}, {"never", AdLoadMode::Never}};
constexpr Choice<AdReadyMode> kReadyModes[] = {{"auto", AdReadyMode::Auto}, {"true", AdReadyMode::True}, {"false", AdReadyMode::False}};
// The field behind this option is showError, so "ok" stores false.
constexpr Choice<bool> kShowErrors[] = {{"ok", false}, {"error", true}};
constexpr Choice<AdViewer> kViewers[] = {{"complete", AdViewer::Complete}, {"skip", AdViewer::Skip}, {"click", AdViewer::Click},
                                         {"stay", AdViewer::Stay}, {"player", AdViewer::Player}};
constexpr Choice<bool> kRewardOrders[] = {{"before", false}, {"after", true}};
constexpr Choice<AdNotifyGroup> kGroups[] = {{"none", AdNotifyGroup::None}, {"init", AdNotifyGroup::Init}, {"load", AdNotifyGroup::Load},
                                             {"open", AdNotifyGroup::Open}, {"end", AdNotifyGroup::End}, {"all", AdNotifyGroup::All}};
constexpr Choice<bool> kHolds[] = {{"true", true}, {"false", false}};
constexpr Choice<bool> kThreads[] = {{"main", false}, {"worker", true}};

enum Scope { kBoth, kAdmobOnly, kOrvelOnly };
enum KindScope { kNoKind, kEveryKind, kFullScreen };

// The setter's kind pointer is null for kNoKind rows, so only rows with a kind may use it. A
// refusal starts with "takes", because set puts the option's name in front of it.
struct Option {
  const char* name;  ///< without the kind for kind options
  KindScope kinds;
  Scope networks;
  const char* values;
  const char* meaning;
  std::string (*set)(AdNetworkOptions&, AdKindOptions*, std::string_view);
  std::string (*show)(const AdNetworkOptions&, const AdKindOptions*);
};

// The %g format keeps short numbers short: 1 prints as "1", where std::to_string would give
// "1.000000".
std::string num(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

// The row order is the order of the help and of the list in the unknown-option message. Lambdas
// here must not capture, since they are stored as plain function pointers.
const Option kOptions[] = {
    {"init", kNoKind, kBoth, "ok|fail|never", "how the network's initialisation ends",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setChoice(n.init, v, kInitModes); },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return choiceName(n.init, kInitModes); }},
    {"init-delay", kNoKind, kBoth, "seconds", "real time from the game's call to the initialisation's outcome",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setSeconds(n.initDelay, v); },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return num(n.initDelay); }},
    {"load", kEveryKind, kBoth, "fill|error|never", "how a load of kind K ends (fixed when it is asked for)",
     [](AdNetworkOptions&, AdKindOptions* k, std::string_view v) { return setChoice(k->load, v, kLoadModes); },
     [](const AdNetworkOptions&, const AdKindOptions* k) { return choiceName(k->load, kLoadModes); }},
    {"delay", kEveryKind, kBoth, "seconds", "real time a load of kind K takes",
     [](AdNetworkOptions&, AdKindOptions* k, std::string_view v) { return setSeconds(k->delay, v); },
     [](const AdNetworkOptions&, const AdKindOptions* k) { return num(k->delay); }},
    {"id", kEveryKind, kOrvelOnly, "text", "the placement identifier of kind K",
     [](AdNetworkOptions&, AdKindOptions* k, std::string_view v) -> std::string {
       // Any text is accepted, so this setter cannot fail.
       k->id = std::string(v);
       return {};
     },
     [](const AdNetworkOptions&, const AdKindOptions*) -> std::string {
       // optionHelp passes only the first kind's options, so defaults that differ by kind are
       // written out here. They must be kept in step with the AdNetworkOptions constructor.
       return "video (interstitial), rewardedVideo (rewarded), banner (small)";
     }},
    {"ready", kEveryKind, kOrvelOnly, "auto|true|false", "forces what isReady answers for kind K's placement",
     [](AdNetworkOptions&, AdKindOptions* k, std::string_view v) { return setChoice(k->ready, v, kReadyModes); },
     [](const AdNetworkOptions&, const AdKindOptions* k) { return choiceName(k->ready, kReadyModes); }},
    {"show", kFullScreen, kBoth, "ok|error", "whether a show of kind K opens or fails",
     [](AdNetworkOptions&, AdKindOptions* k, std::string_view v) { return setChoice(k->showError, v, kShowErrors); },
     [](const AdNetworkOptions&, const AdKindOptions* k) { return choiceName(k->showError, kShowErrors); }},
    {"watch", kFullScreen, kBoth, "seconds", "how long a full-screen ad of kind K plays",
     [](AdNetworkOptions&, AdKindOptions* k, std::string_view v) { return setSeconds(k->watch, v); },
     [](const AdNetworkOptions&, const AdKindOptions*) -> std::string { return "5 (interstitial), 10 (rewarded)"; }},
    {"viewer", kNoKind, kBoth, "complete|skip|click|stay|player", "what the viewer does with a full-screen ad",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setChoice(n.viewer, v, kViewers); },
     [](const AdNetworkOptions&, const AdKindOptions*) -> std::string { return "complete (in the window, player)"; }},
    {"skip-after", kNoKind, kBoth, "seconds", "when a skip or a click comes, after the opening",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setSeconds(n.skipAfter, v); },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return num(n.skipAfter); }},
    {"reward-order", kNoKind, kAdmobOnly, "before|after", "user-earned-reward before or after a rewarded close",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setChoice(n.rewardAfterClose, v, kRewardOrders); },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return choiceName(n.rewardAfterClose, kRewardOrders); }},
    {"result", kNoKind, kOrvelOnly, "auto|N", "a whole number that replaces the result of every finished",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) -> std::string {
       // An empty optional means no replacement, which keeps it distinct from a replacement by 0.
       if (v == "auto") {
         n.result.reset();
         return {};
       }
       double d;
       // The range is checked before the cast because converting a double that does not fit an int
       // is undefined. Whole numbers in any notation pass, so "1e3" gives 1000, while "2.5" is
       // refused.
       if (!parseNumber(v, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
         return "takes auto or a whole number";
       n.result = static_cast<int>(d);
       return {};
     },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return n.result ? std::to_string(*n.result) : std::string("auto"); }},
    {"duplicate", kNoKind, kBoth, "none|init|load|open|end|all", "raises each notification of that group twice",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setChoice(n.duplicate, v, kGroups); },
     [](const AdNetworkOptions&, const AdKindOptions*) -> std::string { return "none"; }},
    {"hold", kNoKind, kBoth, "true|false", "keeps back every notification that falls due; false releases them",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setChoice(n.hold, v, kHolds); },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return choiceName(n.hold, kHolds); }},
    {"thread", kNoKind, kBoth, "main|worker", "the thread that raises the network's notifications",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) { return setChoice(n.worker, v, kThreads); },
     [](const AdNetworkOptions& n, const AdKindOptions*) { return choiceName(n.worker, kThreads); }},
    {"message", kNoKind, kBoth, "text", "the message every failure of the network carries",
     [](AdNetworkOptions& n, AdKindOptions*, std::string_view v) -> std::string {
       n.message = std::string(v);
       return {};
     },
     [](const AdNetworkOptions&, const AdKindOptions*) -> std::string {
       return "No fill (loads), Show failed (shows), Init failed (initialisation)";
     }},
};

// Kind options are listed once with K standing for the kind, as in "K-load".
std::string optionName(const Option& o) { return o.kinds == kNoKind ? o.name : std::string("K-") + o.name; }

}  // namespace

const char* adSimKindName(AdSimKind k) { return kKindNames[static_cast<int>(k)]; }

// Sets what differs by kind. Medium keeps an empty identifier because only Admob has that kind;
// the other kinds keep the watch time of 5 declared in AdKindOptions.
AdNetworkOptions::AdNetworkOptions() {
  kinds[0].id = "video";
  kinds[1].id = "rewardedVideo";
  kinds[2].id = "banner";
  kinds[1].watch = 10;
}

AdNetworkOptions* AdSimulation::network(std::string_view name) {
  if (name == "admob") return &gAdmob;
  if (name == "orvel") return &gOrvel;
  return nullptr;
}
AdNetworkOptions& AdSimulation::admob() { return gAdmob; }
AdNetworkOptions& AdSimulation::orvel() { return gOrvel; }

// Each check returns before the setter runs, so a refused call changes nothing and the running
// networks do not hear of it.
std::string AdSimulation::set(std::string_view networkName, std::string_view option, std::string_view value) {
  AdNetworkOptions* n = network(networkName);
  if (!n) return "unknown ad network '" + std::string(networkName) + "' (admob or orvel)";
  bool admob = n == &gAdmob;
  int kindCount = admob ? 4 : 3;
  // A kind option is written K-name: split off a leading kind.
  int kind = -1;
  std::string_view rest = option;
  for (int k = 0; k < kAdSimKinds; ++k) {
    std::string prefix = std::string(kKindNames[k]) + "-";
    // "rewarded-delay" gives kind 1 and rest "delay"; "skip-after" matches no kind, so kind stays
    // -1 and rest is the whole option.
    if (option.substr(0, prefix.size()) == prefix) kind = k, rest = option.substr(prefix.size());
  }
  for (const Option& o : kOptions) {
    bool kindOption = o.kinds != kNoKind;
    // Both the name and the presence of a kind must match, so a bare "delay" or "small-init" ends
    // up in the unknown-option message.
    if (kindOption != (kind >= 0) || rest != o.name) continue;
    if (o.networks == kAdmobOnly && !admob) return optionName(o) + " is an admob option";
    if (o.networks == kOrvelOnly && admob) return optionName(o) + " is an orvel option";
    AdKindOptions* ko = nullptr;
    if (kindOption) {
      // Only Orvel can get here: its count is 3, so medium, index 3, is refused, while Admob's
      // count of 4 covers each kind.
      if (kind >= kindCount) return "orvel has no ads of kind " + std::string(kKindNames[kind]) + " (interstitial, rewarded or small)";
      // Indexes 0 and 1 are the full-screen kinds; 2 and 3 are banners.
      if (o.kinds == kFullScreen && kind > 1) return optionName(o) + " is for the kinds interstitial and rewarded";
      ko = &n->kinds[kind];
    }
    std::string err = o.set(*n, ko, value);
    if (!err.empty()) return std::string(option) + " " + err;
    // Looks the networks up without creating them. Options set before the game first reaches the
    // networks are simply stored.
    if (Engine::exists())
      if (AdNetworks* nets = Engine::current().findService<AdNetworks>()) nets->optionChanged(admob, kind, rest);
    return {};
  }
  std::string known;
  for (const Option& o : kOptions) known += (known.empty() ? "" : ", ") + optionName(o);
  return "unknown ad option '" + std::string(option) + "' (" + known + "; K is a kind)";
}

std::vector<std::string> AdSimulation::optionHelp() {
  std::vector<std::string> out;
  // Defaults come from a fresh object, so the help does not depend on what has been set so far.
  AdNetworkOptions defaults;
  for (const Option& o : kOptions) {
    const char* nets = o.networks == kBoth ? "both" : o.networks == kAdmobOnly ? "admob" : "orvel";
    std::string scope = std::string(nets) + (o.kinds == kEveryKind ? ", every K" : o.kinds == kFullScreen ? ", K interstitial or rewarded" : "");
    // A finished line reads "init ok|fail|never (both; default ok): how the network's
    // initialisation ends".
    out.push_back(optionName(o) + " " + o.values + " (" + scope + "; default " + o.show(defaults, &defaults.kinds[0]) + "): " +
                  o.meaning);
  }
  return out;
}

// Running networks are not told. The constructor runs again, so the placement identifiers and the
// rewarded watch time come back as well.
void AdSimulation::reset() { gAdmob = gOrvel = AdNetworkOptions{}; }

// Must come after reset, which would put the viewer back to Complete.
void AdSimulation::useWindowDefaults() { gAdmob.viewer = gOrvel.viewer = AdViewer::Player; }

}  // namespace mp
