#pragma once

#include <string>

#include "calls/external_apps/external_application.h"

namespace mdl {

// The URI to open for the application with a call's values. Each variable
// with both expressions transforms its placeholder's value (boost.regex,
// Perl syntax and format, every match); each value is then carried as UTF-8
// with every byte but RFC 3986's unreserved characters percent-encoded, so
// a caller's name or number can add no query parameter, path or scheme and
// no placeholder text of its own. False, and `out` untouched, when an
// expression does not compile or fails to run, or when the template does not
// begin with a literal scheme ("https:", "crm+app:") ahead of its first
// placeholder: the caller's data never decides which program opens it.
bool BuildLaunchUri(std::wstring& out, const ExternalApplication& application, const ExternalCallValues& values);

// The UTF-8 form of the text with every byte outside A-Z a-z 0-9 "-._~" as
// "%XX" (upper-case hex).
std::wstring PercentEncodeUriValue(const std::wstring& text);

}  // namespace mdl
