#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Json {
class Value;
}

namespace mdl {

// The pretty-printed text of a JSON object whose members are all texts, in
// the order given (JsonCpp's own writer orders members by name, which stored
// forms must not depend on). Texts are written as UTF-8.
std::string WriteJsonStringObject(const std::vector<std::pair<std::string, std::wstring>>& members);

// Reads UTF-8 JSON from outside into root with JsonCpp, within the bounds
// of brisolutils/json_input.h. Throws brisol::JsonInputException, with the
// reader's own text, for every failure.
void ReadJson(const std::string& text, Json::Value& root);

}  // namespace mdl
