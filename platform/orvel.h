// The Orvel network's SDK as the game sees it: initialisation with a game identifier and a test
// flag, one listener for its four notifications, readiness and show by placement, and a banner.
// Notifications reach the listener on the main thread at step 5 of a frame (see ad_networks.h);
// one raised while no listener is registered is dropped.
#pragma once

#include <string>

namespace mp::orvel {

/// The result of a full-screen show; a number outside these is passed on as it is.
enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void OnOrvelReady(const std::string& placement) = 0;
  virtual void OnOrvelError(const std::string& message) = 0;
  virtual void OnOrvelStart(const std::string& placement) = 0;
  virtual void OnOrvelFinish(const std::string& placement, ShowResult result) = 0;
};

class Orvel {
 public:
  static void Initialize(const std::string& gameId, bool testMode);
  /// The one listener; a later call replaces it.
  static void AddListener(Listener* listener);
  /// Forgets the listener if it is this one (its owner is going).
  static void RemoveListener(Listener* listener);
  static bool IsInitialized();
  /// Whether the default placement is ready.
  static bool IsReady();
  static bool IsReady(const std::string& placement);
  /// Shows the default placement.
  static void Show();
  static void Show(const std::string& placement);
};

enum class BannerPosition : int { TopCenter = 0, BottomCenter = 1 };

class Banner {
 public:
  static void SetPosition(BannerPosition position);
  /// Shown from Show to Hide whether or not the placement is ready.
  static void Show(const std::string& placement);
  /// Hides the banner, destroying it only when asked.
  static void Hide(bool destroy = false);
};

}  // namespace mp::orvel
