#include "engine/json_object_text.h"

#include <memory>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/json_input.h"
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

void ReadJson(const std::string& text, Json::Value& root) {
  brisol::CheckJsonBounds(text);
  Json::CharReaderBuilder builder;
  // JsonCpp takes comments, and a quote inside one misleads the bounds
  // check; its own depth limit, beyond which it throws, holds then.
  builder["stackLimit"] = static_cast<Json::UInt>(brisol::kJsonMaxDepth);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return;
  } catch (const Json::Exception& e) {
    errors = e.what();
  }
  MDL_THROW(brisol::JsonInputException() << err_msg(errors));
}

}  // namespace mdl
