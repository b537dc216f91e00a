#include "shell/menu_links.h"

#include "platform/system.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace mp {

MenuLinks MenuLinks::read(const std::string& path, std::vector<std::string>& faults) {
  MenuLinks links;
  std::ifstream in(path);
  if (!in) {
    faults.push_back(path + ": cannot be read");
    return links;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false, /*ignore_comments=*/true);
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
    out = std::move(url);
  };
  take("store_page", links.storePage);
  take("maker_listing", links.makerListing);
  take("privacy_policy", links.privacyPolicy);
  return links;
}

}  // namespace mp
