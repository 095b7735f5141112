#pragma once

#include <string>

namespace mdl {
struct ContactInfo;
namespace labels {
class IPhoneLabelManager;
}
}  // namespace mdl

namespace gui {

// Local settings of the call message templates.
inline constexpr const wchar_t* kEmailSubjectTemplateKey = L"/template/email/subject";
inline constexpr const wchar_t* kEmailMessageTemplateKey = L"/template/email/message";
inline constexpr const wchar_t* kSmsMessageTemplateKey = L"/template/sms/message";
inline constexpr const wchar_t* kTemplateNotebookKey = L"/template/notebook";

// The templates a user who never edited them gets, translated.
std::wstring GetDefaultEmailSubject();
std::wstring GetDefaultEmailMessage();
std::wstring GetDefaultSmsMessage();

// What the seven template variables stand for in one message.
struct InfoMessageValues {
  std::wstring callingName;
  std::wstring callingNumber;
  std::wstring callingTime;
  std::wstring callingDate;
  std::wstring recipientName;
  std::wstring contactInfo;
  std::wstring yourName;
};

// The template with each variable replaced, one variable after the other in
// a fixed order ("$CALLINGNAME" first, "$YOURNAME" last): upper case only;
// what one pass inserts is not searched again by that pass, but later
// passes see it. Any other "$" stays.
std::wstring SubstituteInfoMessage(const std::wstring& text, const InfoMessageValues& values);

// The caller's details for "$CONTACTINFO": one "label: value" line per
// number (business, home, mobile, other), e-mail address, fax number, then
// company and department; empty without a record. A number's label is the
// name of its own phone label when it has one the user's labels hold.
std::wstring InfoMessageContactText(const mdl::ContactInfo* record, mdl::labels::IPhoneLabelManager* labels);

// "<address>?subject=<subject>&body=<body>", both percent-encoded as UTF-8
// (all but letters, digits and "-._~"); the address as it is but for the
// characters that would end it ("?", "&", "#", "%", blanks...).
std::wstring BuildInfoMessageMailTo(const std::wstring& address, const std::wstring& subject,
                                    const std::wstring& body);

// The server's contact-information address of `id`; empty without an id or
// a domain. The domain, the id and the ticket are escaped where they hold a
// character that would end their part of the URL (a peer's address must not
// reach another path or query).
std::wstring BuildInfoMessageVcardUrl(const std::wstring& server, const std::wstring& domain, const std::wstring& id,
                                      const std::wstring& ticket);

}  // namespace gui
