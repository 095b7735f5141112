#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mdl {

// The pretty-printed text of a JSON object whose members are all texts, in
// the order given (JsonCpp's own writer orders members by name, which stored
// forms must not depend on). Texts are written as UTF-8.
std::string WriteJsonStringObject(const std::vector<std::pair<std::string, std::wstring>>& members);

}  // namespace mdl
