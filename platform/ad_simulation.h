// The simulated ad network SDKs' behaviour: how long each takes to start and to load, how often a
// request fills, which loads and shows fail, and what the player does with an ad on screen. Held
// per run (a new engine puts every network back at its defaults); scenarios set it with
// `ads NETWORK OPTION VALUE`, the monetisation code reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mp {

/// One network's simulation settings.
struct AdNetworkSimulation {
  double initDelay = 0.5;  ///< real seconds from initialisation to the network being ready
  double fill = 1;         ///< chance, 0..1, that a load request gets an ad
  double loadDelay = 1;    ///< real seconds a load request takes to answer
  int failLoads = 0;       ///< the next N load requests fail (before fill is drawn)
  int failShows = 0;       ///< the next N show requests fail to show
  std::string playerAction = "watch";  ///< what the player does with a shown ad: watch, skip or close
};

class AdSimulation {
 public:
  /// The networks by name: "admob" and "orvel". nullptr for any other name.
  static AdNetworkSimulation* network(std::string_view name);
  /// Sets one option from its text; returns why it cannot be set (empty when set).
  static std::string set(std::string_view network, std::string_view option, std::string_view value);
  /// One line per option: name, kind, default and meaning (`motorpool run --help-ads`).
  static std::vector<std::string> optionHelp();
  /// Every network back at its defaults (a fresh run).
  static void reset();
};

}  // namespace mp
