#include <boost/regex.hpp>

#include "platform/inetwork_monitor.h"

namespace mdl {
namespace network {

std::wstring ProbeTargetFromUrl(const std::wstring& url) {
  // Users type server addresses with capitals; letters are lowered before the match so that they
  // still give the host, and only ASCII ones, since nothing else can be part of it.
  std::wstring lowered(url);
  for (wchar_t& c : lowered) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  static const boost::wregex expression(LR"re(^(http|https)://([(a-z|0-9)\-\_\.]+)/{0,1}.*)re");
  boost::wsmatch parts;
  if (!boost::regex_match(lowered, parts, expression)) {
    return std::wstring();
  }
  return parts.str(2);
}

}  // namespace network
}  // namespace mdl
