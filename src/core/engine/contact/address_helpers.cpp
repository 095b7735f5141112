#include "engine/contact/address_helpers.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "brisolutils/base64.h"
#include "brisolutils/crypto.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "engine/account/iuser_account.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/data.h"
#include "resip/name_addr.h"
#include "resip/uri.h"

namespace mdl {

namespace {

std::wstring DomainOf(IUserAccount& account) {
  const boost::shared_ptr<IRemoteSettings> settings = account.GetRemoteSettings();
  return settings ? settings->GetDomain(L"") : std::wstring();
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// A CSV line's fields: backslash escapes the next character, double quotes
// quote commas.
std::vector<std::wstring> SplitEscapedList(const std::wstring& text) {
  std::vector<std::wstring> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\\' && i + 1 < text.size()) {
      fields.back() += text[++i];
    } else if (c == L'"') {
      quoted = !quoted;
    } else if (c == L',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  return text;
}

}  // namespace

void MakeDialUri(IUserAccount& account, const std::wstring& text, resip::NameAddr& out) {
  MakeDialUriForDomain(DomainOf(account), text, out);
}

void MakeDialUriForDomain(const std::wstring& domain, const std::wstring& text, resip::NameAddr& out) {
  std::wstring joined;
  std::copy_if(text.begin(), text.end(), std::back_inserter(joined), [](wchar_t c) { return c != L'\r' && c != L'\n'; });

  std::size_t begin = 0;
  std::size_t end = joined.size();
  while (begin < end && std::iswspace(joined[begin])) ++begin;
  while (end > begin && std::iswspace(joined[end - 1])) --end;
  std::wstring dial;
  std::copy_if(joined.begin() + begin, joined.begin() + end, std::back_inserter(dial),
               [](wchar_t c) { return c != L'"' && c != L' '; });

  if (brisol::IsPhoneNumber(dial)) {
    const resip::Uri tel(resip::Data(brisol::WideToUtf8(L"tel:" + brisol::StripNonDialCharacters(dial))));
    const resip::Uri host(resip::Data(brisol::WideToUtf8(L"sip:" + domain)));
    out.uri() = resip::Uri::fromTel(tel, host);
  } else {
    if (dial.find(L'@') == std::wstring::npos) dial += L"@" + domain;
    if (!StartsWith(dial, L"sip:") && !StartsWith(dial, L"sips:") && !StartsWith(dial, L"<")) dial = L"sip:" + dial;
    out = resip::NameAddr(resip::Data(brisol::WideToUtf8(dial)));
  }
  out.displayName() = resip::Data(brisol::WideToUtf8(joined));
}

void TelToSipNameAddr(IUserAccount& account, const resip::NameAddr& in, resip::NameAddr& out) {
  out = in;
  if (in.uri().scheme() == "tel") {
    const resip::Uri host(resip::Data(brisol::WideToUtf8(L"sip:" + DomainOf(account))));
    out.uri() = resip::Uri::fromTel(in.uri(), host);
  }
}

std::wstring ToWString(const resip::ParserCategory& value) { return brisol::Widen(resip::Data::from(value).str()); }

std::wstring::size_type SplitAddress(const std::wstring& text, std::wstring& user, std::wstring& host) {
  const std::wstring::size_type at = text.find(L'@');
  if (at != std::wstring::npos) {
    user = text.substr(0, at);
    host = text.substr(at + 1);
  }
  return at;
}

std::wstring FindCalendarName(const std::wstring& text) {
  const std::vector<std::wstring> entries =
      text.find(L',') == std::wstring::npos ? std::vector<std::wstring>{text} : SplitEscapedList(text);
  for (const std::wstring& entry : entries) {
    const std::wstring::size_type equals = entry.find(L'=');
    if (equals == std::wstring::npos) continue;
    if (Lower(entry.substr(0, equals)) != L"calendar") continue;
    const std::wstring rest = entry.substr(equals + 1);
    return rest.substr(0, rest.find(L'='));
  }
  return L"calendar";
}

std::wstring Base64EncodeString(const std::wstring& text) { return brisol::Widen(EncodeBase64(brisol::Narrow(text))); }

std::wstring Base64DecodeString(const std::wstring& text) {
  std::string bytes;
  return DecodeBase64(brisol::Narrow(text), bytes) ? brisol::Widen(bytes) : std::wstring();
}

void EncryptBase64String(std::wstring& out, const std::string& key, const std::wstring& text) {
  const std::string sealed = brisol::Rc4CryptText(key, text);
  out = sealed.empty() ? std::wstring() : brisol::Widen(EncodeBase64(sealed));
}

void DecryptBase64String(std::wstring& out, const std::string& key, const std::wstring& text) {
  std::string sealed;
  out = DecodeBase64(brisol::Narrow(text), sealed) ? brisol::Utf8ToWide(brisol::Rc4Crypt(key, sealed)) : std::wstring();
}

}  // namespace mdl
