#include "engine/json_object_text.h"

#include <json/value.h>
#include <json/writer.h>

#include "brisolutils/text_conversions.h"

namespace mdl {

std::string WriteJsonStringObject(const std::vector<std::pair<std::string, std::wstring>>& members) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::string text = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    text += "   " + Json::writeString(builder, Json::Value(members[i].first)) + " : " +
            Json::writeString(builder, Json::Value(brisol::WideToUtf8(members[i].second)));
    text += i + 1 == members.size() ? "\n" : ",\n";
  }
  return text + "}\n";
}

}  // namespace mdl
