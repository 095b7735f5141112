#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {

class ISettingsManager;

// The cached configuration document, stored as one JSON text under
// kSettingsKey ("engine/confData"). The document is kept enciphered with
// the configured cache key, and the request address without its ticket in
// the clear; the settings store seals the whole value for the user besides.
struct RSMData {
  static const wchar_t kSettingsKey[];

  std::wstring userInfo;      // the document text, enciphered (EncryptBase64String)
  std::wstring downloadTime;  // decimal seconds since 1970-01-01 UTC
  std::wstring expires;       // decimal seconds of validity
  std::wstring userName;      // always empty
  std::wstring password;      // the enciphered empty text: empty
  std::wstring host;          // the request address, its ticket as a digest (CacheHost)

  // The record of a document downloaded now from that address.
  static boost::shared_ptr<RSMData> Create(const std::string& cacheKey, const std::string& document,
                                           std::int64_t now, int expires, const std::wstring& url);

  // The stored record when it was made for that user, password and address
  // and has not expired yet. Throws SettingNotFound when there is none or it
  // does not match, std::runtime_error when the stored text is no record.
  static boost::shared_ptr<RSMData> Load(const ISettingsManager& settings, const std::wstring& userName,
                                         const std::wstring& password, const std::wstring& url, std::int64_t now);

  // The members "userName", "password", "host" and "userInfo" are required,
  // "downloadTime" and "expires" default to the empty text. Throws
  // std::runtime_error for anything else.
  static boost::shared_ptr<RSMData> FromJson(const std::string& text);
  // Pretty-printed, the members in the order "userName", "password", "host",
  // "downloadTime", "expires", "userInfo".
  std::string ToJson() const;

  // The document text (UTF-8). Throws std::invalid_argument when userInfo
  // is damaged.
  std::string Document(const std::string& cacheKey) const;

  // Seconds of validity left at `now`; 0 when downloadTime or expires is no
  // decimal number or the sum is out of range.
  std::int64_t ExpiresIn(std::int64_t now) const;

  // The address as a record keeps it: the value of its "t" parameter
  // replaced by that value's SHA-256 digest, so that a stored record never
  // shows the ticket yet still matches only the address it was made for.
  static std::wstring CacheHost(const std::wstring& url);
};

// Seconds since 1970-01-01 UTC.
std::int64_t UtcNowSeconds();

}  // namespace mdl
