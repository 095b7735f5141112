/*
 * Builds the texts and addresses for messages about a call, working only on the strings and
 * records passed in. A template, stored or default, goes through SubstituteInfoMessage, where the
 * output of InfoMessageContactText can serve as one of the values. The finished subject and body
 * then go to BuildInfoMessageMailTo, which encodes them, so substitution has to come first.
 * BuildInfoMessageVcardUrl shares the escaping of outside text with it but not the templates.
 */
#include "calls/info_messages/info_message_text.h"

#include <array>
#include <cwchar>
#include <utility>

#include <wx/intl.h>

#include "brisolutils/text_conversions.h"
#include "engine/contact/contact_info.h"
#include "engine/labels/iphone_label_manager.h"

namespace gui {

namespace {

// The English text is the lookup key; wxGetTranslation gives it back unchanged when the catalogue
// has no entry.
std::wstring Tr(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

// `variable` must not be empty: find would match at every position and the loop would not end.
void ReplaceAll(std::wstring& text, const std::wstring& variable, const std::wstring& value) {
  std::wstring::size_type at = 0;
  while ((at = text.find(variable, at)) != std::wstring::npos) {
    text.replace(at, variable.size(), value);
    // Stepping over the inserted value keeps the loop finite when the value contains the variable
    // itself.
    at += value.size();
  }
}

void AddLine(std::wstring& out, const std::wstring& label, const std::wstring& value) {
  out += label;
  out += L": ";
  out += value;
  out += L'\n';
}

// Percent-encodes (UTF-8) every character that could end a path segment or
// a query value early ("/", "?", "#", "&", "%", blanks, controls...), so an
// address or number from outside stays inside its own part of the URL.
// Ordinary ids ("1", "bob@example.com", "+4930123") come out unchanged.
std::wstring EscapeUrlPart(const std::wstring& text, const wchar_t* keep) {
  std::wstring out;
  for (wchar_t c : text) {
    // wcschr also finds the terminating null of `keep`, so a null character has to be ruled out
    // first or it would pass as plain.
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                       (c != 0 && std::wcschr(keep, c) != nullptr);
    if (plain) {
      out += c;
    } else {
      out += brisol::UrlEscape(std::wstring(1, c), true);
    }
  }
  // "." and ".." alone would be read as steps in the path.
  if (out == L"." || out == L"..") return out == L"." ? L"%2E" : L"%2E%2E";
  return out;
}

}  // namespace

std::wstring GetDefaultEmailSubject() { return Tr(L"$CALLINGNAME tried to call you."); }

// Translations must keep the "$" names as they are, because the variables are filled in after
// translation.
std::wstring GetDefaultEmailMessage() {
  return Tr(L"Hello $RECIPIENTNAME,\n\n$CALLINGNAME tried to call you at $CALLINGTIME $CALLINGDATE.\n\n"
            L"Additional contact information for $CALLINGNAME:\n\n$CONTACTINFO\n\nBest regards,\n$YOURNAME\n");
}

std::wstring GetDefaultSmsMessage() { return Tr(L"$CALLINGNAME tried to call you at $CALLINGTIME $CALLINGDATE."); }

std::wstring SubstituteInfoMessage(const std::wstring& text, const InfoMessageValues& values) {
  // No name here is the beginning of another, so no pass eats part of a longer variable. The match
  // has no word end: "$CALLINGNAMES" becomes the name followed by "S". A caller named "$YOURNAME"
  // ends up as the user's name, since that pass runs last.
  const std::array<std::pair<const wchar_t*, const std::wstring*>, 7> passes{{
      {L"$CALLINGNAME", &values.callingName},
      {L"$CALLINGNUMBER", &values.callingNumber},
      {L"$CALLINGTIME", &values.callingTime},
      {L"$CALLINGDATE", &values.callingDate},
      {L"$RECIPIENTNAME", &values.recipientName},
      {L"$CONTACTINFO", &values.contactInfo},
      {L"$YOURNAME", &values.yourName},
  }};
  std::wstring out = text;
  for (const auto& [variable, value] : passes) ReplaceAll(out, variable, *value);
  return out;
}

std::wstring InfoMessageContactText(const mdl::ContactInfo* record, mdl::labels::IPhoneLabelManager* labels) {
  if (!record) return {};
  std::wstring out;
  auto numbers = [&out, labels](const std::vector<mdl::ContactNumber>& list, const wchar_t* word) {
    for (const mdl::ContactNumber& entry : list) {
      if (entry.number.empty()) continue;
      // The translated word is the fallback for an entry without a usable label of its own.
      AddLine(out, mdl::labels::PhoneLabelText(labels, entry.label, Tr(word)), entry.number);
    }
  };
  numbers(record->workNumbers, L"business");
  numbers(record->homeNumbers, L"home");
  numbers(record->mobileNumbers, L"mobile");
  numbers(record->otherNumbers, L"tel");
  for (const std::wstring* mail : {&record->email, &record->email2, &record->email3})
    if (!mail->empty()) AddLine(out, Tr(L"email"), *mail);
  for (const auto* faxes : {&record->workFaxNumbers, &record->homeFaxNumbers, &record->otherFaxNumbers})
    numbers(*faxes, L"fax");
  if (!record->company.empty()) AddLine(out, Tr(L"company"), record->company);
  if (!record->department.empty()) AddLine(out, Tr(L"department"), record->department);
  return out;
}

std::wstring BuildInfoMessageMailTo(const std::wstring& address, const std::wstring& subject,
                                    const std::wstring& body) {
  // The address comes from the server's record: one with "?" or "&" in it
  // must not add recipients or replace the subject.
  return EscapeUrlPart(address, L"-._~@+!$'()*,;=:") + L"?subject=" + brisol::UrlEscape(subject, true) +
         L"&body=" + brisol::UrlEscape(body, true);
}

std::wstring BuildInfoMessageVcardUrl(const std::wstring& server, const std::wstring& domain, const std::wstring& id,
                                      const std::wstring& ticket) {
  if (id.empty() || domain.empty()) return {};
  // "/" is missing here, so an id "a/b" becomes "a%2Fb" and stays one path segment; the ticket, a
  // query value, may keep it.
  const wchar_t* const segment = L"-._~@+:!$'()*,;=";
  return server + L"/api/contacts/info/" + EscapeUrlPart(domain, segment) + L"/" + EscapeUrlPart(id, segment) +
         L"/vcard?t=" + EscapeUrlPart(ticket, L"-._~@:!$'()*,;=/");
}

}  // namespace gui
