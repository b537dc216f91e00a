// The three web pages the main menu opens (the game's store page, the maker's store listing, the
// privacy policy page). Their addresses are configuration, read from content/config/links.json:
//   {"store_page": "https://...", "maker_listing": "https://...", "privacy_policy": "https://..."}
#pragma once

#include <string>
#include <vector>

namespace mp {

struct MenuLinks {
  std::string storePage;
  std::string makerListing;
  std::string privacyPolicy;

  /// Reads the file; an address that is missing or unreadable stays empty (its button then opens
  /// nothing) and each fault is returned, naming the file and the key.
  static MenuLinks read(const std::string& path, std::vector<std::string>& faults);
  /// The links file of a content folder.
  static std::string pathIn(const std::string& contentDir) { return contentDir + "/config/links.json"; }
};

}  // namespace mp
