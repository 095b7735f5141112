#include "engine/settings/setting_key.h"

#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

bool IsAsciiAlnum(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool IsValidComponent(const std::wstring& text, std::wstring::size_type begin, std::wstring::size_type end) {
  if (begin == end) {
    return false;
  }
  const std::wstring::size_type length = end - begin;
  if ((length == 1 && text[begin] == L'.') || (length == 2 && text[begin] == L'.' && text[begin + 1] == L'.')) {
    return false;
  }
  for (std::wstring::size_type i = begin; i < end; ++i) {
    const wchar_t c = text[i];
    if (!IsAsciiAlnum(c) && c != L'-' && c != L'_' && c != L'.' && c != L'%') {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsValidSettingKey(const std::wstring& key) {
  std::wstring::size_type begin = (!key.empty() && key[0] == L'/') ? 1 : 0;
  for (;;) {
    const std::wstring::size_type slash = key.find(L'/', begin);
    const std::wstring::size_type end = slash == std::wstring::npos ? key.size() : slash;
    if (!IsValidComponent(key, begin, end)) {
      return false;
    }
    if (slash == std::wstring::npos) {
      return true;
    }
    begin = slash + 1;
  }
}

std::wstring FoldSettingKey(const std::wstring& key) {
  std::wstring folded;
  folded.reserve(key.size() + 1);
  if (key.empty() || key[0] != L'/') {
    folded += L'/';
  }
  for (const wchar_t c : key) {
    folded += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  }
  return folded;
}

std::wstring EscapeSettingKeyPart(const std::wstring& text) {
  if (text.empty()) {
    return L"%";
  }
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring escaped;
  for (const unsigned char byte : brisol::WideToUtf8(text)) {
    if (byte < 0x80 && (IsAsciiAlnum(static_cast<wchar_t>(byte)) || byte == '-' || byte == '_')) {
      escaped += static_cast<wchar_t>(byte);
    } else {
      escaped += L'%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

}  // namespace mdl
