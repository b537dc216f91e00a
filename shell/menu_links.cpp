/*
 * Loads the menu's web addresses from a JSON file, checking each key on its own so that one bad
 * entry leaves the others usable.
 */
#include "shell/menu_links.h"

#include "platform/files.h"
#include "platform/system.h"

#include <nlohmann/json.hpp>



namespace mp {

MenuLinks MenuLinks::read(const std::string& path, std::vector<std::string>& faults) {
  MenuLinks links;
  std::string text, why;
  if (Files::Status st = Files::read(path, text, why); st != Files::Status::Ok) {
    faults.push_back(st == Files::Status::Missing ? path + ": cannot be read" : why);
    return links;
  }
  // With exceptions turned off, malformed text yields a discarded value, which the next test
  // catches.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false, /*ignore_comments=*/true);
  if (j.is_discarded() || !j.is_object()) {
    faults.push_back(path + ": not a JSON object");
    return links;
  }
  auto take = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
      faults.push_back(path + ": \"" + key + "\" must be a web address (text)");
      return;
    }
    std::string url = it->get<std::string>();
    if (!System::isSafeUrl(url)) {
      faults.push_back(path + ": \"" + key + "\" is not a plain http(s) address");
      return;
    }
    // Written only after both checks pass, so a rejected key leaves its address empty.
    out = std::move(url);
  };
  take("store_page", links.storePage);
  take("maker_listing", links.makerListing);
  take("privacy_policy", links.privacyPolicy);
  return links;
}

}  // namespace mp
