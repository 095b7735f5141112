#pragma once
// Turning what users type and servers send into addresses and texts. No
// state; GUI thread or any other.

#include <string>

namespace resip {
class NameAddr;
class ParserCategory;
class Uri;
}  // namespace resip

namespace mdl {

class IUserAccount;

// The name-address to call for a dial string, completed with the SIP
// domain of the account's configuration (empty without one); see
// MakeDialUriForDomain.
void MakeDialUri(IUserAccount& account, const std::wstring& text, resip::NameAddr& out);

// The dial-string rule: line breaks go; the rest, trimmed and without
// quotes and blanks, is a phone number (brisol::IsPhoneNumber) that becomes
// a "user=phone" SIP URI of its dial characters at `domain`, or else an
// address: "@domain" added when it has no "@", "sip:" in front unless it
// starts with "sip:", "sips:" (exactly so) or "<". The display name is the
// text without its line breaks. Throws resip::ParseException for a text
// that is no SIP address then.
void MakeDialUriForDomain(const std::wstring& domain, const std::wstring& text, resip::NameAddr& out);

// `in`, with a tel URI replaced by its SIP form at the account's domain.
void TelToSipNameAddr(IUserAccount& account, const resip::NameAddr& in, resip::NameAddr& out);

// A header value in its wire form, each byte one character.
std::wstring ToWString(const resip::ParserCategory& value);

// Splits at the first "@": the position, or npos with the outputs untouched.
std::wstring::size_type SplitAddress(const std::wstring& text, std::wstring& user, std::wstring& host);

// The value of the "calendar" entry (the key in any case) of a key=value
// list; the list is split at commas (backslash escapes, double quotes
// quote) when it has any. "calendar" when there is no such entry.
std::wstring FindCalendarName(const std::wstring& text);

// Standard base64 of 8-bit text, and back (what does not decode gives an
// empty text).
std::wstring Base64EncodeString(const std::wstring& text);
std::wstring Base64DecodeString(const std::wstring& text);
// The stored-value cipher (brisol::Rc4Crypt) of the text's UTF-8 in base64,
// and back; an empty key or text gives an empty result.
void EncryptBase64String(std::wstring& out, const std::string& key, const std::wstring& text);
void DecryptBase64String(std::wstring& out, const std::string& key, const std::wstring& text);

}  // namespace mdl
