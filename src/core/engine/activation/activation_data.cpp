#include "engine/activation/activation_data.h"

#include <utility>
#include <vector>

#include <boost/exception/get_error_info.hpp>
#include <json/value.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "engine/json_object_text.h"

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
  Json::Value root;
  try {
    ReadJson(text, root);
  } catch (const brisol::JsonInputException& e) {
    MDL_THROW(ActivationDataException() << err_msg(std::string("The activation record is not JSON: ") + e.what()));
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
  std::vector<std::pair<std::string, std::wstring>> members;
  for (const Member& member : kMembers) {
    members.emplace_back(member.name, data.*member.value);
  }
  return brisol::Utf8ToWide(WriteJsonStringObject(members));
}

}  // namespace mdl
