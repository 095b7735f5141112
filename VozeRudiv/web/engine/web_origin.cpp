/*
 * Splits an address into scheme, host and port, and answers every question about origins from
 * those parts. The three public functions all go through Split, so they agree on what counts as a
 * web address; an empty scheme marks a refused text.
 */
#include "web/engine/web_origin.h"

#include <cwctype>

namespace gui {

namespace {

struct Origin {
  std::wstring scheme, host, port;
};

std::wstring Lower(const std::wstring& text) {
  std::wstring lower;
  for (wchar_t c : text) lower += static_cast<wchar_t>(std::towlower(c));
  return lower;
}

// Empty scheme for a text that is no absolute http(s) address.
Origin Split(const std::wstring& url) {
  Origin origin;
  const std::size_t colon = url.find(L"://");
  if (colon == std::wstring::npos) return origin;
  origin.scheme = Lower(url.substr(0, colon));
  if (origin.scheme != L"http" && origin.scheme != L"https") return Origin{};
  std::wstring authority = url.substr(colon + 3);
  // Cut before the search for "@", so that one in a path or query is not taken for credentials:
  // host/x@y keeps host.
  authority = authority.substr(0, authority.find_first_of(L"/?#\\"));
  // Credentials before an "@" are not the host.
  if (const std::size_t at = authority.rfind(L'@'); at != std::wstring::npos) authority = authority.substr(at + 1);
  const std::size_t portStart = authority.rfind(L':');
  // A "]" after the last colon means the colon belongs to an IPv6 address: [::1] has no port,
  // [::1]:8080 has 8080.
  if (portStart != std::wstring::npos && authority.find(L']', portStart) == std::wstring::npos) {
    origin.port = authority.substr(portStart + 1);
    authority = authority.substr(0, portStart);
  }
  origin.host = Lower(authority);
  if (origin.host.empty()) return Origin{};
  for (wchar_t c : origin.port) {
    if (c < L'0' || c > L'9') return Origin{};
  }
  const wchar_t* standard = origin.scheme == L"https" ? L"443" : L"80";
  // Filled in so that an address with the standard port written out equals one without it.
  if (origin.port.empty()) origin.port = standard;
  return origin;
}

}  // namespace

std::wstring OriginOf(const std::wstring& url) {
  const Origin origin = Split(url);
  if (origin.scheme.empty()) return std::wstring();
  const bool standardPort = origin.port == (origin.scheme == L"https" ? L"443" : L"80");
  return origin.scheme + L"://" + origin.host + (standardPort ? L"" : L":" + origin.port);
}

bool IsSameOrigin(const std::wstring& first, const std::wstring& second) {
  const Origin a = Split(first);
  const Origin b = Split(second);
  // Without the scheme test, two refused texts would compare equal, both being empty.
  return !a.scheme.empty() && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool IsWebAddress(const std::wstring& url) { return !Split(url).scheme.empty(); }

}  // namespace gui
