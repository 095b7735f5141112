/*
 * Answers a page's query about a contact in steps, and the first check that fails returns a
 * numbered error at once. The "activity" action needs only the configuration. The others turn the
 * page's text into a contact, then an optional call id into one of the account's calls, and only
 * then choose between the mail program and the windows' actions. Settings and account are asked
 * for again on each query and not kept, so a change between two queries is picked up by the next
 * one.
 */
#include "engine/webquery/contact_handler.h"

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/rest/account_service_events.h"
#include "engine/subscription/presentity.h"
#include "engine/webquery/contact_lookup.h"
#include "platform/platform_utils.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/string_to_uri.h"

namespace mdl {

namespace {

brisol::LogChannel s_contactApiLog(L"restapi");

using ContactTree = boost::property_tree::wptree;

// A member that is absent counts as empty.
std::wstring Text(const ContactTree& event, const wchar_t* key) { return event.get<std::wstring>(key, L""); }

}  // namespace

// After this the mail opener can be called without a check. The other parts may stay empty, and
// each place that uses one tests it first.
ContactHandler::ContactHandler(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.openMail) parts_.openMail = [](const std::wstring& link) { return ::OpenMailTo(link); };
}

// Fails with 1 for an empty id and with 2 when there is no configuration or it doesn't hold the
// id, so a page can't tell those last two apart.
JavascriptQueryResult ContactHandler::Activity(const std::wstring& id) const {
  if (id.empty()) {
    BLOG_TRACE(s_contactApiLog) << L"No id parameter or parameter id is empty for action activity";
    return JavascriptQueryResult(1, L"Parameter id is missing");
  }
  const IRemoteSettings* settings = parts_.settings ? parts_.settings() : nullptr;
  IRemoteSettings::Activity activity;
  if (!settings || !settings->FindActivity(id, activity)) return JavascriptQueryResult(2, L"Provided id doesn't exist");
  std::wstring tooltip;
  // Two availabilities have a tooltip: 0 gives "Please don't disturb" and 1 gives "Available",
  // each passed through the catalogue if there is one. For another value, such as 3, the tooltip
  // member is still in the answer but empty.
  if (activity.available == 0 || activity.available == 1) {
    const std::wstring text = activity.available == 0 ? L"Please don't disturb" : L"Available";
    tooltip = parts_.translate ? parts_.translate(text) : text;
  }
  ContactTree tree;
  tree.put(L"name", activity.text);
  tree.put(L"availability", std::to_wstring(activity.available));
  tree.put(L"tooltip", tooltip);
  return JavascriptQueryResult(sdk::rest::AccountServiceEvents::ToJson(tree));
}

std::wstring ContactHandler::MailLink(const std::wstring& address) {
  if (address.empty()) return std::wstring();
  std::string link = "mailto:";
  static const char kHex[] = "0123456789ABCDEF";
  // The bytes must be unsigned. As signed values, the bytes of non-ASCII letters would be
  // negative, fall under the 0x20 test and be refused, and they couldn't index the hex digits.
  for (const unsigned char c : brisol::WideToUtf8(address)) {
    // What would end the address or start headers, and what no address holds.
    if (c < 0x20 || c == 0x7f || c == ' ' || c == '?' || c == '&' || c == '#' || c == '%' || c == ',' || c == ';' ||
        c == '<' || c == '>' || c == '"' || c == '\\')
      return std::wstring();
    // Reached only by bytes that passed the refusals above. Those not in this set are escaped byte
    // by byte: "é" is C3 A9 in UTF-8 and becomes "%C3%A9", where C3 splits into 12 ('C') and 3
    // ('3').
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~@:+!$'()*=").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      link += static_cast<char>(c);
    } else {
      link += '%';
      link += kHex[c >> 4];
      link += kHex[c & 15];
    }
  }
  return brisol::Utf8ToWide(link);
}

// Needs a contact that isn't null. The e-mail of the contact's full record comes before the page's
// text, which is used only when the record or its e-mail is absent. Both go through the same link
// check.
JavascriptQueryResult ContactHandler::Mail(const boost::shared_ptr<ListContact>& contact,
                                           const std::wstring& text) const {
  BLOG_DEBUG(s_contactApiLog) << L"Show mail client to send a mail to " << contact->GetDisplayName();
  std::wstring address = text;
  if (const ContactInfo* info = contact->GetContactInfo(Contact::Full); info && !info->email.empty()) {
    address = info->email;
  }
  const std::wstring link = MailLink(address);
  if (link.empty()) {
    BLOG_ERROR(s_contactApiLog) << L"Refused to open a mail to " << address;
    return JavascriptQueryResult(1, L"Parameter contact is not a mail address");
  }
  parts_.openMail(link);
  return JavascriptQueryResult(std::wstring());
}

// The order of the checks decides which error a page sees: an unknown action without a contact is
// reported as a missing contact, and a wrong call id before an unknown action. Code 1 stands for a
// query that can't be served as asked, 9 for a missing account or contact lookup or a contact that
// couldn't be made.
JavascriptQueryResult ContactHandler::handleRequest(const ContactTree& query) {
  const boost::optional<const ContactTree&> event = query.get_child_optional(L"event");
  const boost::optional<std::wstring> action = event ? event->get_optional<std::wstring>(L"action") : boost::none;
  if (!action) return JavascriptQueryResult(1, L"Invalid Query");
  // Comes before the contact and account checks, since an activity needs neither and can be
  // described while nobody is signed in.
  if (*action == L"activity") return Activity(Text(*event, L"id"));
  const std::wstring text = Text(*event, L"contact");
  if (text.empty()) {
    BLOG_TRACE(s_contactApiLog) << L"No contact parameter or parameter contact is empty";
    return JavascriptQueryResult(1, L"Parameter contact is missing");
  }
  BLOG_DEBUG(s_contactApiLog) << L"Request to perform action '" << *action << L"' on contact " << text;
  IUserAccount* account = parts_.account ? parts_.account() : nullptr;
  IContactLookup* list = account ? account->GetContactLookup() : nullptr;
  if (!account || !list) return JavascriptQueryResult(9, L"Internal error");

  const std::string address = PresenceAddressOf(text);
  // The search results come first: a contact in both lists is taken from here, and the local list
  // isn't looked at.
  boost::shared_ptr<ListContact> contact =
      FindByPresenceAddress(list->GetRemoteContacts(), address, &s_contactApiLog, L"Search Remote contacts");
  if (contact) {
    BLOG_DEBUG(s_contactApiLog) << L"Contact found in RemoteContacts for " << text << L" : "
                                << contact->GetDisplayName();
  } else if ((contact = FindByPresenceAddress(list->GetLocalContacts(), address, &s_contactApiLog, L"Local contacts"))) {
    BLOG_DEBUG(s_contactApiLog) << L"Contact found in LocalContacts for " << text << L" : "
                                << contact->GetDisplayName();
  } else {
    // Page text may not parse as an address. Catching here turns an exception from building the
    // URI or the contact into an error answer, so it doesn't leave the handler.
    try {
      const std::wstring wide = brisol::Widen(address);
      const resip::Uri uri = StringToUri(wide);
      const RemoteId identity(resip::NameAddr(uri), false);
      contact = boost::make_shared<ListContact>(account, identity, boost::make_shared<Presentity>(uri), wide);
      BLOG_DEBUG(s_contactApiLog) << L"Contact not found for " << text << L" Create a new one: "
                                  << contact->GetDisplayName();
    } catch (const std::exception& error) {
      BLOG_ERROR(s_contactApiLog) << L"Error when trying to create contact " << brisol::Utf8ToWide(error.what());
      return JavascriptQueryResult(9, L"Internal error");
    }
  }

  // Stays null when the query names no call, which is valid. A call id that is given must match,
  // though: without a call manager or a matching channel the query fails, whatever the action.
  ILocalCallChannel::Ptr call;
  const std::wstring callId = Text(*event, L"callId");
  if (!callId.empty()) {
    ILocalCallManager* calls = account->GetLocalCallManager();
    if (calls) {
      for (const ILocalCallChannel::Ptr& channel : calls->GetChannels()) {
        if (channel && channel->GetId() == callId) {
          call = channel;
          break;
        }
      }
    }
    if (!call) {
      BLOG_TRACE(s_contactApiLog) << L"Failed to find Call information for call id: " << callId;
      return JavascriptQueryResult(1, L"Parameter call id is invalid, hence failed to find the call information");
    }
  }

  // Tested before the windows are asked, so Perform gets one of these four names and no other.
  const bool known = *action == L"chat" || *action == L"sms" || *action == L"mail" || *action == L"setPresence";
  if (!known) return JavascriptQueryResult(1, L"Action not supported: " + EchoOf(*action));
  // Without a call, mail needs no windows and works while there are no actions. With a call it
  // goes on to Perform like the rest.
  if (*action == L"mail" && !call) return Mail(contact, text);
  if (!parts_.actions) return JavascriptQueryResult(1, L"Action not supported: " + EchoOf(*action));
  return parts_.actions->Perform(*action, contact, call, Text(*event, L"presenceType"));
}

}  // namespace mdl
