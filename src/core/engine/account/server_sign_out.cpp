/*
 * Decides from a finished HTTP request whether the user must be signed out. The status code and
 * the host are checked first, then the answer's Warning lines in order, and the password's date
 * last.
 */
#include "engine/account/server_sign_out.h"

#include <list>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/ihttp_request.h"
#include "platform/inetwork_monitor.h"

namespace mdl {

namespace {

// The pointer form of any_cast gives null for a value of another type instead of throwing, so a
// missing key and a wrong type look the same to the caller. The result points into the map and is
// valid only while that entry is.
template <class T>
const T* Entry(const std::map<std::wstring, boost::any>& completion, const wchar_t* key) {
  const auto found = completion.find(key);
  return found == completion.end() ? nullptr : boost::any_cast<T>(&found->second);
}

// Both addresses pass through here, so they are compared in the same form.
std::wstring HostOf(const std::wstring& url) {
  const std::wstring withScheme = url.find(L"://") == std::wstring::npos ? L"https://" + url : url;
  return network::ProbeTargetFromUrl(withScheme);
}

bool IsWarningLine(const std::wstring& line) {
  const std::wstring::size_type colon = line.find(L':');
  if (colon == std::wstring::npos) return false;
  std::wstring name = line.substr(0, colon);
  // Header names are case-insensitive in HTTP.
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name == L"warning";
}

std::wstring WithoutLineEnd(std::wstring line) {
  while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.pop_back();
  return line;
}

}  // namespace

std::optional<ServerSignOut> ServerSignOutOf(const std::map<std::wstring, boost::any>& completion,
                                             const std::wstring& serverAddress, bool passwordDateExpired) {
  const long* code = Entry<long>(completion, httpcompleted::kResponseCode);
  if (!code || *code != 403) return std::nullopt;
  const std::string* url = Entry<std::string>(completion, httpcompleted::kUrl);
  const std::wstring serverHost = HostOf(serverAddress);
  // An empty server host is turned down first, or it would equal the empty host of another
  // unreadable address.
  if (!url || serverHost.empty() || HostOf(brisol::Utf8ToWide(*url)) != serverHost) return std::nullopt;

  if (const auto* headers = Entry<std::list<std::wstring>>(completion, httpcompleted::kHeaders)) {
    for (const std::wstring& raw : *headers) {
      const std::wstring line = WithoutLineEnd(raw);
      if (!IsWarningLine(line)) continue;
      BLOG_INFO(brisol::log_channel::useraccount) << L"UserAccount::OnNotificationCentreEvent: Got Header: " << line;
      ServerSignOut signOut{SignOutNoReason, {}, {}, {}};
      if (!brisol::ParseWarningHeader(line, signOut.warningCode, signOut.warningHost, signOut.warningText)) continue;
      if (signOut.warningCode == L"701") {
        signOut.reason = SignOutUserDisabled;
      } else if (signOut.warningCode == L"702") {
        signOut.reason = SignOutPasswordExpired;
      } else {
        // Any other warning is passed over, so a 702 that follows a 399 still counts.
        continue;
      }
      BLOG_INFO(brisol::log_channel::useraccount)
          << L"UserAccount::OnNotificationCentreEvent:: Detected sign out condition " << static_cast<int>(signOut.reason);
      return signOut;
    }
  }
  // Reached also when the answer has no header list; the 403 from the account's server is still
  // required.
  if (passwordDateExpired) return ServerSignOut{SignOutPasswordExpired, {}, {}, {}};
  return std::nullopt;
}

}  // namespace mdl
