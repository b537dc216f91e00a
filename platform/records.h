// What a run asked of the world outside the game: ad entry-point calls, analytics events, web
// addresses to open and quit requests. Headless nothing leaves the process, so scenarios and the
// autoplay read these records instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mp {

struct RunRecords {
  std::vector<std::string> adCalls;   ///< entry-point names, in call order
  std::vector<std::string> events;    ///< analytics event names the client recorded
  std::vector<std::string> opened;    ///< web addresses the game asked to open
  int quitRequests = 0;
  /// Called as each record is made (the scenario runner's --verbose).
  std::function<void(const char* kind, const std::string& what)> listener;

  void addAdCall(const std::string& name) { keep(adCalls, name), notify("ad", name); }
  void addEvent(const std::string& name) { keep(events, name), notify("event", name); }
  void addOpened(const std::string& url) { keep(opened, url), notify("opened", url); }
  void addQuit() { ++quitRequests; notify("quit", ""); }
  /// An ad network notification as the game receives it (only told, not kept).
  void addSdk(const std::string& what) { notify("sdk", what); }
  /// Forgets everything so far (the scenario language's `mark`).
  void clear() { adCalls.clear(), events.clear(), opened.clear(), quitRequests = 0; }

 private:
  /// A long session in the window never clears its records: past the cap the older half goes, as
  /// the log's capture does.
  static constexpr size_t kCap = 100000;
  static void keep(std::vector<std::string>& list, const std::string& s) {
    if (list.size() >= kCap) list.erase(list.begin(), list.begin() + kCap / 2);
    list.push_back(s);
  }
  void notify(const char* kind, const std::string& what) {
    if (listener) listener(kind, what);
  }
};

}  // namespace mp
