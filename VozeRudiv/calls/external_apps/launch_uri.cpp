#include "calls/external_apps/launch_uri.h"

#include <cstddef>
#include <exception>

#include <boost/regex.hpp>

#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" at the very start,
// all of it before the first placeholder can begin.
bool BeginsWithLiteralScheme(const std::wstring& uri) {
  if (uri.empty() || !IsAsciiLetter(uri[0])) return false;
  for (std::size_t at = 1; at < uri.size(); ++at) {
    const wchar_t c = uri[at];
    if (c == L':') return true;
    if (!IsAsciiLetter(c) && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return false;
}

void ReplaceAll(std::wstring& text, const std::wstring& placeholder, const std::wstring& value) {
  for (std::size_t at = text.find(placeholder); at != std::wstring::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::wstring PercentEncodeUriValue(const std::wstring& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring encoded;
  for (const char byte : brisol::WideToUtf8(text)) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsUnreserved(c)) {
      encoded += static_cast<wchar_t>(c);
    } else {
      encoded += L'%';
      encoded += static_cast<wchar_t>(kHex[c >> 4]);
      encoded += static_cast<wchar_t>(kHex[c & 0x0F]);
    }
  }
  return encoded;
}

bool BuildLaunchUri(std::wstring& out, const ExternalApplication& application, const ExternalCallValues& values) {
  if (!BeginsWithLiteralScheme(application.launchUri)) return false;
  ExternalCallValues working = values;
  try {
    for (const ExternalApplicationVariable& variable : application.variables) {
      if (variable.matchExpression.empty() || variable.replaceExpression.empty()) continue;
      const boost::wregex expression(variable.matchExpression);
      const auto transform = [&](const std::wstring& input) {
        return boost::regex_replace(input, expression, variable.replaceExpression);
      };
      // Each transformation starts from the value as it came, not from an
      // earlier variable's result.
      if (variable.name == kCallingNumberPlaceholder) {
        working.callingNumber = transform(values.callingNumber);
      } else if (variable.name == kCallingNamePlaceholder) {
        working.callingName = transform(values.callingName);
      } else if (variable.name == kMetaTextPlaceholder) {
        working.metaText = transform(values.metaText);
      } else if (variable.name == kTransferredByPlaceholder) {
        working.transferredBy = transform(values.transferredBy);
      }
    }
  } catch (const std::exception&) {
    // boost::regex_error for a bad expression, std::runtime_error for one
    // too complex to run: either way nothing is opened.
    return false;
  }
  std::wstring uri = application.launchUri;
  // The encoding leaves no "$" in a value, so only the template's own
  // placeholder text is ever replaced.
  ReplaceAll(uri, kCallingNumberPlaceholder, PercentEncodeUriValue(working.callingNumber));
  ReplaceAll(uri, kCallingNamePlaceholder, PercentEncodeUriValue(working.callingName));
  ReplaceAll(uri, kMetaTextPlaceholder, PercentEncodeUriValue(working.metaText));
  ReplaceAll(uri, kTransferredByPlaceholder, PercentEncodeUriValue(working.transferredBy));
  out = uri;
  return true;
}

}  // namespace mdl
