/*
 * Cleans typed sign-in text, checks and rebuilds server addresses, words the info bar's messages
 * and decides whether start-up has to ask the user. The functions keep no state between calls, and
 * settings are only read. Most cleaners go through FirstLine, so pasted text counts up to its
 * first line break; CleanActivationCode scans the whole text instead. SignInFailureText picks a
 * pattern by the kind of problem, and Fill translates it before putting in the server and the
 * detail.
 */
#include "dialogs/sign_in/sign_in_rules.h"

#include <cwctype>

#include <wx/translation.h>
#include <wx/uri.h>

#include "engine/account/sign_in_failure.h"
#include "engine/settings/isettings_manager.h"

namespace gui::signin {

namespace {

bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// GetServer gives the host without its port and without a "name@" in front of it, so the port is
// added back here and such a name does not reach the result.
std::wstring RebuildAddress(const wxURI& uri) {
  std::wstring out = uri.GetScheme().ToStdWstring() + L"://" + uri.GetServer().ToStdWstring();
  if (uri.HasPort()) out += L":" + uri.GetPort().ToStdWstring();
  out += uri.GetPath().ToStdWstring();
  if (uri.HasQuery()) out += L"?" + uri.GetQuery().ToStdWstring();
  if (uri.HasFragment()) out += L"#" + uri.GetFragment().ToStdWstring();
  return out;
}

std::wstring Translated(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

// "%1" replaced by the server's name ("the server" when none is known) and
// "%2" by the detail, with the punctuation around an empty detail dropped.
std::wstring Fill(const char* pattern, const mdl::SignInFailure& failure) {
  // Translated with the placeholders still in place, because the catalogue is searched by the
  // fixed pattern text; a translation may therefore put "%1" and "%2" elsewhere in the sentence.
  std::wstring text = Translated(pattern);
  const std::wstring server =
      failure.host.empty() ? Translated("the server") : Translated("the server") + L" " + failure.host;
  const std::size_t at = text.find(L"%1");
  if (at != std::wstring::npos) text.replace(at, 2, server);
  const std::size_t detail = text.find(L"%2");
  if (detail != std::wstring::npos) {
    if (!failure.detail.empty()) {
      text.replace(detail, 2, failure.detail);
    } else {
      // The pattern's ": %2" or " (%2)": the separator goes with it.
      std::size_t from = detail;
      std::size_t to = detail + 2;
      if (from >= 2 && text.compare(from - 2, 2, L": ") == 0) from -= 2;
      if (from >= 2 && text.compare(from - 2, 2, L" (") == 0 && to < text.size() && text[to] == L')') {
        from -= 2;
        ++to;
      }
      // With host "pbx" and no detail, "Cannot reach %1: %2. Check" becomes "Cannot reach the
      // server pbx. Check", and "sign you in (%2). Please" becomes "sign you in. Please". A
      // translation with another separator keeps it and loses only the "%2".
      text.erase(from, to - from);
    }
  }
  // "the server" is lower case to fit mid-sentence, so a pattern that opens with "%1" needs its
  // first letter raised here.
  if (!text.empty()) text[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[0])));
  return text;
}

}  // namespace

std::wstring FirstLine(const std::wstring& text) {
  const std::size_t end = text.find_first_of(L"\r\n");
  return end == std::wstring::npos ? text : text.substr(0, end);
}

std::wstring Trim(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Blanks inside the text stay, only tabs go: "  ann lee\t2 " gives "ann lee2".
std::wstring CleanLoginField(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : Trim(FirstLine(text))) {
    if (c != L'\t') out += c;
  }
  return out;
}

// Blanks go wherever they stand, so a number typed in groups, "+12 345 678", becomes "+12345678".
std::wstring CleanActivationField(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : FirstLine(text)) {
    if (!IsBlank(c)) out += c;
  }
  return out;
}

// Other characters are skipped and do not count towards the length: "12-34 567" gives "123456".
// The length is tested before each append, so the result cannot grow past the limit.
std::wstring CleanActivationCode(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (out.size() == kActivationCodeLength) break;
    if ((c >= L'0' && c <= L'9') || c == L'+') out += c;
  }
  return out;
}

NormalizedAddress NormalizeServerAddress(const std::wstring& text, bool allowHttp) {
  const std::wstring entered = Trim(FirstLine(text));
  std::wstring address = entered;
  if (!address.empty() && address.back() == L'/') address.pop_back();
  // Without "://" the text is a host (perhaps with a port and a path):
  // read as a URI, "host:port" would make the host a scheme.
  wxURI uri;
  if (entered.find(L"://") != std::wstring::npos) {
    uri.Create(address);
  } else {
    uri.Create(L"https://" + entered);
  }
  // Starts as malformed with an empty address, which is what the early returns hand back unless
  // they set another check.
  NormalizedAddress result;
  const std::wstring scheme = uri.GetScheme().ToStdWstring();
  if (!uri.HasScheme() || !uri.HasServer() || uri.GetServer().length() <= 2 ||
      (scheme != L"http" && scheme != L"https")) {
    return result;
  }
  if (scheme == L"http" && !allowHttp) {
    result.check = AddressCheck::plainHttp;
    return result;
  }
  result.check = AddressCheck::valid;
  result.address = RebuildAddress(uri);
  return result;
}

// Codes without a case, among them kInfoLoginFailed and kInfoSignInFailure, get the general text.
// The result points to static storage, so callers may keep it and must not free it.
const wchar_t* InfoMessage(int code) {
  static const wchar_t kLoginFailed[] =
      L"Login failed. This may be due to several reasons including wrong username/password, unauthorised usage or "
      L"network problems. Please try again later. Consult your administrator if the problem persists.";
  switch (code) {
    case 0: return L"";
    case 1: return L"Invalid number.";
    case 3: return L"The server returned an invalid configuration. The server address may be incorrect.";
    case 5: return L"Wrong username or number.";
    case 6: return L"Malformed server address.";
    case 7: return L"Invalid activation code.";
    case 8: return L"Server not found.";
    case 9: return L"Your password has expired.";
    case 10: return L"Your account is disabled.";
    case 11: return L"Invalid server name.";
    case 12: return L"Check your connection. No route to server.";
    case 13: return L"Check your connection. Network disconnected.";
    case 14: return L"The server address must begin with https.";
    case 20: return L"An activation code is sent to you. Check your messages.";
    default: return kLoginFailed;
  }
}

std::wstring SignInFailureText(const mdl::SignInFailure& failure) {
  using mdl::SignInProblem;
  switch (failure.problem) {
    case SignInProblem::None: return std::wstring();
    case SignInProblem::WrongCredentials: return Translated("Wrong username or password.");
    case SignInProblem::UserDisabled: return Translated("Your account is disabled.");
    case SignInProblem::PasswordExpired: return Translated("Your password has expired.");
    case SignInProblem::ServerUnreachable:
      return Fill("Cannot reach %1: %2. Check the server address and your network connection.", failure);
    case SignInProblem::CertificateNotTrusted:
      return Fill("The certificate of %1 is not trusted: %2. Check the server address, or ask your administrator.",
                  failure);
    case SignInProblem::ServerError: return Fill("%1 could not sign you in (%2). Please try again later.", failure);
    case SignInProblem::UnusableAnswer:
      return Fill("%1 returned an invalid configuration. The server address may be incorrect.", failure);
    case SignInProblem::ConnectionLost: return Fill("The connection to %1 was lost.", failure);
  }
  // The switch has no default; a problem value it does not list ends here with the general
  // sentence.
  return Fill("Signing in to %1 failed: %2.", failure);
}

bool OffersPasswordReset(const mdl::SignInFailure& failure) {
  return failure.problem == mdl::SignInProblem::WrongCredentials;
}

InfoLook InfoLookOf(int code) {
  if (code == 0) return InfoLook::neutral;
  // Negative codes count as failures too; 19 is the last failure and 20 the first success.
  return code < 20 ? InfoLook::failure : InfoLook::success;
}

bool AllowsPlainHttp(const mdl::ISettingsManager& settings) { return settings.GetBool(L"/debug/allow-http", false); }

std::wstring DialogServerAddress(const mdl::ISettingsManager& settings, const std::wstring& activationHost) {
  if (!activationHost.empty()) return activationHost;
  // The account's address is read first and serves as the default for the dialog's own entry.
  return settings.GetString(L"/activationdlg/server/address", settings.GetString(L"/server/address", std::wstring()));
}

// The order decides which reason is given, and the first two hold even when a device activation is
// stored.
const wchar_t* SignInDialogReason(const mdl::ISettingsManager& settings) {
  // The default is true, so settings without this entry count as a first start.
  if (settings.GetBool(L"/general/first-time", true)) return L"first start";
  // Only a stored 0 means failure; the default -1 keeps an installation with no recorded attempt
  // from being taken for a failed one.
  if (settings.GetInt(L"/general/last-login-attempt-successful", -1) == 0) return L"last sign-in failed";
  const bool credentialMissing = settings.GetString(L"/server/user-name", std::wstring()).empty() ||
                                 settings.GetString(L"/server/user-pwd", std::wstring()).empty() ||
                                 settings.GetString(L"/server/address", std::wstring()).empty();
  // An activation ticket makes up for any missing credential: with an empty password and a ticket
  // the result is null, and start-up goes on without the dialog.
  return credentialMissing && !settings.HasActivationTicket() ? L"no stored credentials" : nullptr;
}

bool NeedsSignInDialog(const mdl::ISettingsManager& settings) { return SignInDialogReason(settings) != nullptr; }

}  // namespace gui::signin
