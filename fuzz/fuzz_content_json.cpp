// The content reader against nlohmann's parser on arbitrary bytes: both must take the same texts,
// refuse the others with the same message, and read the same values, down to the kind of each
// number. Any difference aborts the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content_json.h"

namespace {

using nlohmann::json;

bool same(const json& a, const json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (!a.is_array() && !a.is_object()) return a == b;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if ((a.is_object() && i.key() != j.key()) || !same(*i, *j)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  json ref;
  std::string refError, error;
  const bool refOk = mp::content_json::parseReference(text, ref, refError);
  mp::content_json::Document doc;
  const bool ok = doc.parse(text, error);
  if (ok != refOk || (!ok && error != refError) || (ok && !same(mp::content_json::toJson(doc.root()), ref))) std::abort();
  return 0;
}
