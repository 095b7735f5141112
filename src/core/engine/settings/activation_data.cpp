/*
 * Converts the activation record between JSON text and its struct, with one table of names and
 * member pointers driving both directions. Parsing and writing walk the same table, so an entry
 * added to it is both demanded on reading and written on saving, in table order.
 */
#include "engine/settings/activation_data.h"

#include <memory>

#include <json/json.h>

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

ActivationData ParseActivationData(const std::string& utf8) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // The object test must precede the lookups by name, which the library allows only on an object
  // or null.
  if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors) || !root.isObject()) {
    MDL_THROW(ActivationDataError("The activation record is no JSON object"));
  }
  ActivationData data;
  for (const Member& member : kMembers) {
    // A missing name yields a null value, which fails the string test just as a number does.
    const Json::Value& value = root[member.name];
    if (!value.isString()) {
      MDL_THROW(ActivationDataError(std::string("The activation record has no text \"") + member.name + "\""));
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
    // No comma follows the last entry, index 3 of 4, since JSON forbids a trailing one.
    text += &member == &kMembers[std::size(kMembers) - 1] ? "\n" : ",\n";
  }
  return brisol::Utf8ToWide(text + "}\n");
}

}  // namespace mdl
