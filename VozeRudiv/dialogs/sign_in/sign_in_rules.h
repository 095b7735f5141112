#pragma once

#include <string>

namespace mdl {
class ISettingsManager;
struct SignInFailure;
}  // namespace mdl

// The sign-in dialog's rules that need no window: what the fields accept,
// how a server address is read, the info bar's texts and when the program
// must ask the user to sign in. wxBase only.
namespace gui::signin {

// The least number of characters that make a field filled.
inline constexpr std::size_t kServerAddressMinimum = 5;
inline constexpr std::size_t kUserNameMinimum = 4;
inline constexpr std::size_t kPasswordMinimum = 5;
inline constexpr std::size_t kMobileNumberMinimum = 4;
inline constexpr std::size_t kActivationCodeLength = 6;

// The device type every request names.
inline constexpr wchar_t kDeviceType[] = L"VOZERUDIV";

// The text up to the first line break.
std::wstring FirstLine(const std::wstring& text);
// Without leading and trailing white space.
std::wstring Trim(const std::wstring& text);
// A server address or user name as typed or pasted: the first line, trimmed,
// without tabs. Passwords are never cleaned: their blanks are theirs.
std::wstring CleanLoginField(const std::wstring& text);
// The activation page's address or number: the first line without any white
// space (no address, number or user name holds one).
std::wstring CleanActivationField(const std::wstring& text);
// An activation code: its digits and "+" signs, at most six.
std::wstring CleanActivationCode(const std::wstring& text);

enum class AddressCheck {
  valid,
  malformed,
  // "http" without the debug setting that allows it: the password would
  // travel in the clear.
  plainHttp,
};

struct NormalizedAddress {
  AddressCheck check = AddressCheck::malformed;
  // Scheme, host, port, path, query and fragment of the address; empty
  // unless valid.
  std::wstring address;
};

// Reads the server address the user typed: the first line, trimmed, one
// closing "/" dropped; without "://" it is taken as "https://" followed by
// the text (so "pbx.example.com:8443" is a host and a port, not a scheme).
// Valid are "https" addresses, and "http" ones when allowHttp, whose host
// has more than two characters.
NormalizedAddress NormalizeServerAddress(const std::wstring& text, bool allowHttp);

// Info codes the dialog shows (others show the general failure text).
enum InfoCode : int {
  kInfoNone = 0,
  kInfoInvalidNumber = 1,
  kInfoLoginFailed = 2,
  kInfoInvalidConfiguration = 3,
  // A failure the engine described: its text is SignInFailureText's.
  kInfoSignInFailure = 4,
  kInfoWrongUser = 5,
  kInfoMalformedAddress = 6,
  kInfoInvalidCode = 7,
  kInfoServerNotFound = 8,
  kInfoPlainHttp = 14,
  kInfoCodeSent = 20,
};

// The untranslated message of an info code.
const wchar_t* InfoMessage(int code);

enum class InfoLook { neutral, failure, success };
// 0 neutral, 1 to 19 failure, 20 and above success.
InfoLook InfoLookOf(int code);

// What the user is told when signing in failed: what happened, in their
// words, naming the server when it could not be reached or not be trusted.
std::wstring SignInFailureText(const mdl::SignInFailure& failure);

// Only a refused user name or password is helped by a new password.
bool OffersPasswordReset(const mdl::SignInFailure& failure);

// Whether plain "http" server addresses are allowed ("/debug/allow-http").
bool AllowsPlainHttp(const mdl::ISettingsManager& settings);

// The address both pages start with: the branding's (or command line's)
// activation host when there is one, else the one last entered in the
// dialog, else the account's.
std::wstring DialogServerAddress(const mdl::ISettingsManager& settings, const std::wstring& activationHost);

// Whether start-up must show the sign-in dialog: the first start, a last
// sign-in that failed, or credentials missing without a device activation.
bool NeedsSignInDialog(const mdl::ISettingsManager& settings);
// Why it must ("first start", "last sign-in failed", "no stored
// credentials"); null when it need not.
const wchar_t* SignInDialogReason(const mdl::ISettingsManager& settings);

}  // namespace gui::signin
