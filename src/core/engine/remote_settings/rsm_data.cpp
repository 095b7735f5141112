/*
 * Turns a downloaded configuration document into a record of texts that can be kept in the
 * settings store, and back. Create enciphers the document and notes time, validity and address;
 * ToJson and FromJson convert the record by walking one member table; Load reads the stored text
 * and accepts it only if user, password, address and remaining validity all fit. Document then
 * deciphers the content, so damage there shows only at that later step and not in Load.
 */
#include "engine/remote_settings/rsm_data.h"

#include <charconv>
#include <ctime>
#include <limits>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <json/value.h>

#include "brisolutils/crypto.h"
#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "engine/json_object_text.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/setting_not_found.h"
#include "engine/text_protection.h"

namespace mdl {

namespace {

// One row ties a JSON name to the field holding its text through a pointer to member, so reading
// and writing cannot drift apart.
struct Member {
  const char* name;
  std::wstring RSMData::*value;
  bool required;
};

// In the order of the stored form.
const Member kMembers[] = {
    {"userName", &RSMData::userName, true},     {"password", &RSMData::password, true},
    {"host", &RSMData::host, true},             {"downloadTime", &RSMData::downloadTime, false},
    {"expires", &RSMData::expires, false},      {"userInfo", &RSMData::userInfo, true},
};

// Accepts a text only if the whole of it is a number: "12x" stops before its end and fails, as do
// the empty text, a leading blank or plus sign, and a value beyond 64 bits. The output may have
// been written even when the result is false.
bool ReadDecimal(const std::wstring& text, std::int64_t& value) {
  const std::string digits = brisol::WideToUtf8(text);
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  return !digits.empty() && error == std::errc() && stop == end;
}

}  // namespace

const wchar_t RSMData::kSettingsKey[] = L"engine/confData";

boost::shared_ptr<RSMData> RSMData::Create(const std::string& cacheKey, const std::string& document,
                                           std::int64_t now, int expires, const std::wstring& url) {
  const auto data = boost::make_shared<RSMData>();
  data->userInfo = EncryptBase64String(cacheKey, brisol::Utf8ToWide(document));
  data->downloadTime = std::to_wstring(now);
  data->expires = std::to_wstring(expires);
  data->password = EncryptBase64String(cacheKey, std::wstring());
  data->host = CacheHost(url);
  return data;
}

boost::shared_ptr<RSMData> RSMData::Load(const ISettingsManager& settings, const std::wstring& userName,
                                         const std::wstring& password, const std::wstring& url, std::int64_t now) {
  const boost::shared_ptr<RSMData> data = FromJson(brisol::WideToUtf8(settings.GetString(kSettingsKey)));
  // The given password is enciphered and compared with the stored form, so nothing is deciphered
  // here; this depends on equal input giving equal enciphered text. A record with unreadable times
  // counts as expired, since ExpiresIn then gives 0.
  if (data->userName != userName || data->password != EncryptBase64String(settings.GetConfigCacheKey(), password) ||
      data->host != CacheHost(url) || data->ExpiresIn(now) <= 0) {
    throw SettingNotFound("RSMData::Load: Didnt find matching cached data");
  }
  return data;
}

boost::shared_ptr<RSMData> RSMData::FromJson(const std::string& text) {
  Json::Value root;
  try {
    ReadJson(text, root);
  } catch (const brisol::JsonInputException& e) {
    throw std::runtime_error(std::string("The cached configuration is no JSON object: ") + e.what());
  }
  if (!root.isObject()) {
    throw std::runtime_error("The cached configuration is no JSON object");
  }
  const auto data = boost::make_shared<RSMData>();
  for (const Member& member : kMembers) {
    // Subscripting a non-const JSON object yields a null value for an absent name, so an absent
    // optional member and an explicit null are treated alike. A number or another non-text type is
    // refused even for an optional member.
    const Json::Value& value = root[member.name];
    if (value.isString()) {
      data.get()->*member.value = brisol::Utf8ToWide(value.asString());
    } else if (member.required || !value.isNull()) {
      throw std::runtime_error(std::string("The cached configuration has no text \"") + member.name + "\"");
    }
  }
  return data;
}

std::string RSMData::ToJson() const {
  std::vector<std::pair<std::string, std::wstring>> members;
  for (const Member& member : kMembers) {
    members.emplace_back(member.name, this->*member.value);
  }
  return WriteJsonStringObject(members);
}

std::string RSMData::Document(const std::string& cacheKey) const {
  return brisol::WideToUtf8(DecryptBase64String(cacheKey, userInfo));
}

std::int64_t RSMData::ExpiresIn(std::int64_t now) const {
  std::int64_t downloaded = 0;
  std::int64_t validity = 0;
  std::int64_t left = 0;
  // Checked arithmetic, because both numbers come from stored text. Downloaded at 1000 with a
  // validity of 3600, read at 1600: 4600 minus 1600 leaves 3000. The result is negative once the
  // time has passed.
  if (!ReadDecimal(downloadTime, downloaded) || !ReadDecimal(expires, validity) ||
      __builtin_add_overflow(downloaded, validity, &left) || __builtin_sub_overflow(left, now, &left)) {
    return 0;
  }
  return left;
}

std::wstring RSMData::CacheHost(const std::wstring& url) {
  const std::size_t query = url.find(L'?');
  if (query == std::wstring::npos) {
    return url;
  }
  // The part up to and including the question mark is copied as it is; the parameters follow one
  // by one in their order. With "?version=1&t=ACT" the first pair is kept and the second becomes
  // "t=sha256-" and the hex digest of "ACT".
  std::wstring host = url.substr(0, query + 1);
  std::size_t begin = query + 1;
  while (begin <= url.size()) {
    std::size_t end = url.find(L'&', begin);
    if (end == std::wstring::npos) {
      end = url.size();
    }
    const std::wstring pair = url.substr(begin, end - begin);
    // Matches the name "t" exactly, since the pair must begin with "t=". The value is hashed as it
    // stands in the address, still escaped, so another spelling of the same ticket gives another
    // digest.
    if (pair.starts_with(L"t=")) {
      host += L"t=sha256-" + brisol::ToHexString(brisol::Sha256(brisol::WideToUtf8(pair.substr(2))));
    } else {
      host += pair;
    }
    // The separator is put back only where one was found, so a trailing one survives and none is
    // added at the end.
    if (end < url.size()) {
      host += L'&';
    }
    begin = end + 1;
  }
  return host;
}

std::int64_t UtcNowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace mdl
