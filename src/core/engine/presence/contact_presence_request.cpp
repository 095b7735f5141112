/*
 * Builds the texts for changing one person's presence on the server: the resource's URL, and the
 * change itself either as the server's own XML document or as a PIDF body. The functions send
 * nothing and keep no state; the URL draws on the account's settings and tickets, the bodies on
 * their arguments alone. Both bodies read availability as 1 for true and 2 for false, but they
 * differ in how they treat empty or unset parts.
 */
#include "engine/presence/contact_presence_request.h"

#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/presence/document_text.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "resip/uri.h"
#include "sip_manager/bodies/pidf_contents.h"

namespace mdl::presence {

namespace {

const wchar_t kContactNamespace[] = L"urn:brisol:params:xml:ns:contact-3.4";

}  // namespace

std::wstring BuildContactPresenceUrl(IUserAccount& account, const std::wstring& address, bool forcePremappedDiversion) {
  // The remote settings, the settings manager and the ticket manager may each be null; an empty
  // text or the fallback then takes the place of their value.
  const boost::shared_ptr<IRemoteSettings> remote = account.GetRemoteSettings();
  const std::wstring fallback =
      account.GetSettingsManager() ? account.GetSettingsManager()->GetString(L"/server/address", L"") : std::wstring();
  const std::wstring base = remote ? remote->GetServerBaseUrl(fallback) : fallback;
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  const std::wstring person = !address.empty()                ? text::Segment(address, true)
                              : text::Segment(remote ? remote->GetUserId(L"") : std::wstring()) + L"@" +
                                    text::Segment(domain);
  IUserTicketManager* tickets = account.GetUserTicketManager();
  // The domain segment is the account's own, even when the address belongs to somebody else.
  url_builder url(base + L"/api/contacts/info/" + text::Segment(domain) + L"/" + person + L"/presence");
  url.add_parameter(L"t", brisol::UrlEscape(tickets ? tickets->GetTicket(TicketUser) : std::wstring(), true));
  url.add_parameter(L"forcePremappedDiversion", forcePremappedDiversion);
  return url.str();
}

std::string BuildContactPresenceDocument(const std::wstring& activityId, int availability,
                                         const std::wstring& expiration, const std::wstring& role,
                                         const std::wstring& note, const ContactPresenceParts& parts) {
  // Declared as the default namespace, so the elements inside belong to it without a prefix.
  std::string document = "<presence xmlns=\"" + brisol::WideToUtf8(kContactNamespace) + "\">";
  if (parts.activity) {
    // Element writes its text as given, so outside values are escaped here. Id "a1", no expiration
    // and availability 1 give
    // <id>a1</id><expiration>never</expiration><available>true</available>.
    std::string activity = text::Element("id", brisol::WideToXmlUtf8(activityId));
    activity += text::Element("expiration", expiration == L"untilnextworkingday" ? std::string("nextworkingday")
                                            : expiration.empty()                 ? std::string("never")
                                                                                 : brisol::WideToXmlUtf8(expiration));
    if (availability == 1) activity += text::Element("available", "true");
    if (availability == 2) activity += text::Element("available", "false");
    document += text::Element("activity", activity);
  }
  // A chosen part is written even when its text is empty, which differs from leaving the part out.
  if (parts.note) document += text::Element("note", brisol::WideToXmlUtf8(note));
  if (parts.role) document += text::Element("role", brisol::WideToXmlUtf8(role));
  return document + "</presence>";
}

std::string BuildContactPidfDocument(const std::wstring& address, const std::wstring& activityId, int availability,
                                     const std::wstring& expiration, const std::wstring& role,
                                     const std::wstring& note) {
  PidfContents body;
  try {
    body.SetEntity(resip::Uri(resip::Data(brisol::WideToUtf8(L"sip:" + address))));
  } catch (const std::exception&) {
    // An address that is no SIP address leaves the entity out; the server
    // knows whose resource it is from the URL.
  }
  // A reference into `body`: what is set on it becomes part of the body, so the text is taken
  // last.
  PidfPresence& person = body.ResetPresence();
  person.SetActivity(activityId);
  person.SetAvailable(availability == 1 ? L"true" : availability == 2 ? L"false" : L"");
  // Passed on unchanged, without the "never" and "nextworkingday" wording of the other document.
  person.SetUntil(expiration);
  person.SetRole(role);
  person.SetNote(note);
  return body.getBodyData().str();
}

}  // namespace mdl::presence
