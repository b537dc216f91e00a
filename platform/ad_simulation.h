// The options of the simulated ad networks: how each starts, loads, shows and ends its ads, what
// the viewer does with a full-screen ad, and which faults to inject (duplicated or held
// notifications, notifications raised on a second thread). Outcomes are fixed modes, never random
// draws. Scenarios set them with `ads NETWORK OPTION VALUE`; the networks (ad_networks.h) read
// them when a call or an opening fixes an outcome. A new engine puts them back at their defaults,
// unless it is a restart that keeps them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

enum class AdInitMode { Ok, Fail, Never };
enum class AdLoadMode { Fill, Error, Never };
enum class AdReadyMode { Auto, True, False };
enum class AdViewer { Complete, Skip, Click, Stay, Player };
enum class AdNotifyGroup { None, Init, Load, Open, End, All };

/// The kinds of ad a network has: Admob all four, Orvel the first three (its default placement,
/// the rewarded one and the banner one).
enum class AdSimKind { Interstitial = 0, Rewarded = 1, Small = 2, Medium = 3 };
constexpr int kAdSimKinds = 4;
const char* adSimKindName(AdSimKind k);  ///< "interstitial", "rewarded", "small", "medium"

struct AdKindOptions {
  AdLoadMode load = AdLoadMode::Fill;
  double delay = 1;
  std::string id;                         ///< Orvel placement identifier
  AdReadyMode ready = AdReadyMode::Auto;  ///< Orvel: what isReady answers
  bool showError = false;
  double watch = 5;
};

/// One network's options.
struct AdNetworkOptions {
  AdInitMode init = AdInitMode::Ok;
  double initDelay = 1;
  AdKindOptions kinds[kAdSimKinds];
  AdViewer viewer = AdViewer::Complete;
  double skipAfter = 2;
  bool rewardAfterClose = false;   ///< Admob `reward-order after`
  std::optional<int> result;       ///< Orvel: replaces the result of every finished
  AdNotifyGroup duplicate = AdNotifyGroup::None;
  bool hold = false;
  bool worker = false;             ///< `thread worker`
  std::optional<std::string> message;

  AdNetworkOptions();
  /// The message a failure carries: the `message` option, else the default for its kind.
  std::string failure(std::string_view fallback) const { return message ? *message : std::string(fallback); }
};

class AdSimulation {
 public:
  /// The networks by name: "admob" and "orvel". nullptr for any other name.
  static AdNetworkOptions* network(std::string_view name);
  static AdNetworkOptions& admob();
  static AdNetworkOptions& orvel();
  /// Sets one option from its text; returns why it cannot be set (empty when set). A running
  /// network hears of the change (a viewer choice for an ad on screen, a placement's new load mode).
  static std::string set(std::string_view network, std::string_view option, std::string_view value);
  /// One line per option: name, values, networks, default and meaning (`motorpool run --help-ads`).
  static std::vector<std::string> optionHelp();
  /// Every network back at its defaults (a fresh run).
  static void reset();
  /// The window's defaults: the viewer is the player.
  static void useWindowDefaults();
};

}  // namespace mp
