#include "engine/activation/activation_data.h"

#include <iterator>
#include <memory>
#include <utility>

#include <boost/exception/get_error_info.hpp>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

struct Member {
  const char* name;
  std::wstring ActivationData::*value;
};

const Member kMembers[] = {
    {"userId", &ActivationData::userId},
    {"ticket", &ActivationData::ticket},
    {"baseUrl", &ActivationData::baseUrl},
    {"domain", &ActivationData::domain},
};

}  // namespace

const char* ActivationDataException::what() const noexcept {
  if (const std::string* message = boost::get_error_info<err_msg>(*this)) {
    return message->c_str();
  }
  return "mdl::ActivationDataException";
}

ActivationData ParseActivationData(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
    MDL_THROW(ActivationDataException() << err_msg("The activation record is not JSON: " + errors));
  }
  if (!root.isObject()) {
    MDL_THROW(ActivationDataException() << err_msg("The activation record is not a JSON object"));
  }
  ActivationData data;
  for (const Member& member : kMembers) {
    const Json::Value& value = root[member.name];
    if (!value.isString()) {
      MDL_THROW(ActivationDataException() << err_msg(std::string("The activation record has no text \"") +
                                                     member.name + "\""));
    }
    data.*member.value = brisol::Utf8ToWide(value.asString());
  }
  return data;
}

std::wstring SerializeActivationData(const ActivationData& data) {
  // Json::Value orders an object's members by name; the stored form keeps
  // its own order, so the object is written here and only the strings by
  // the library.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::string text = "{\n";
  for (const Member& member : kMembers) {
    text += std::string("   \"") + member.name + "\" : " +
            Json::writeString(builder, Json::Value(brisol::WideToUtf8(data.*member.value)));
    text += &member == &kMembers[std::size(kMembers) - 1] ? "\n" : ",\n";
  }
  return brisol::Utf8ToWide(text + "}\n");
}

}  // namespace mdl
