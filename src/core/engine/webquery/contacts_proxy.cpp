/*
 * Builds the JSON text of a contact event from the outside in: BuildContactsEvent makes the
 * envelope, ContactToJson adds one element per contact, and PresenceToJson fills the presence part
 * of a contact that has one. The account is asked only for the configured name and availability of
 * an activity. Nothing is kept between calls but the account pointer and the writer.
 */
#include "engine/webquery/contacts_proxy.h"

#include <json/json.h>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/presentity.h"

namespace mdl {

namespace {

std::string Utf8(const std::wstring& text) { return brisol::WideToUtf8(text); }
const char* Flag(bool value) { return value ? "true" : "false"; }

// Takes its arguments unchecked: a null account, an empty id or missing settings all count as "not
// found". The caller must read `out` only after true.
bool FindActivity(IUserAccount* account, const std::wstring& id, IRemoteSettings::Activity& out) {
  if (!account || id.empty()) return false;
  const boost::shared_ptr<IRemoteSettings> settings = account->GetRemoteSettings();
  return settings && settings->FindActivity(id, out);
}

Json::Value PresenceToJson(IUserAccount* account, const Presentity& presentity) {
  Json::Value presence(Json::objectValue);
  const std::wstring activityId = presentity.GetActivity();
  const std::wstring expiration = presentity.GetActivityExpiration();
  // A reference into `presence`, so the fields set through it need no later assignment.
  Json::Value& activity = presence["activity"];
  activity["id"] = Utf8(activityId);
  activity["expiration"] = expiration.empty() ? std::string("never") : Utf8(expiration);
  // 1 stands for an activity the configuration does not know, which therefore counts as available.
  // A configured -1 leaves "available" out below.
  int configured = 1;
  IRemoteSettings::Activity known;
  if (FindActivity(account, activityId, known)) {
    activity["name"] = Utf8(known.text);
    configured = known.available;
  }
  presence["note"] = Utf8(presentity.GetNote());
  presence["role"] = Utf8(presentity.GetRole());
  presence["idle"] = presentity.IsIdle();
  presence["contactStatus"] = Utf8(presentity.GetContactStatus());
  presence["isActivityUpdateAllowed"] = Flag(presentity.IsActivityUpdateAllowed());
  presence["isNoteUpdateAllowed"] = Flag(presentity.IsNoteUpdateAllowed());
  presence["isRoleUpdateAllowed"] = Flag(presentity.IsRoleUpdateAllowed());
  const std::wstring permission = presentity.GetFuturePresencePermission();
  const bool future = permission == L"READ" || permission == L"WRITE";
  presence["futurePresence"] = Flag(future);
  if (future) presence["futurePresencePermission"] = permission == L"WRITE" ? "write" : "read";
  const std::wstring futureAvailable = presentity.GetFuturePresenceAvailable();
  if (!futureAvailable.empty()) {
    // The contact's own value goes before the configured one: with "true" here an activity
    // configured as 0 still gives 1. Any text other than exactly "false" counts as 1.
    presence["available"] = futureAvailable == L"false" ? 0 : 1;
  } else if (configured != -1) {
    presence["available"] = configured;
  }
  Json::Value capabilities(Json::arrayValue);
  // "MESSASGE" is what the pages look for.
  if (presentity.HasMessageCapability()) capabilities.append("MESSASGE");
  if (presentity.HasSmsCapability()) capabilities.append("SMS");
  if (presentity.IsIntercomCapable()) capabilities.append("INTERCOM");
  // Without a capability the whole member is left out, so pages must not expect an empty array.
  if (!capabilities.empty()) presence["capabilities"]["capability"] = capabilities;
  const bool collaboration = presentity.IsCollaborationEnabled();
  presence["collaboration"]["enabled"] = Flag(collaboration);
  if (collaboration) presence["collaboration"]["capability"] = Utf8(presentity.GetCollaborationCapability());
  return presence;
}

Json::Value ContactToJson(IUserAccount* account, const boost::shared_ptr<Contact>& contact) {
  if (!contact) return Json::Value();
  Json::Value element(Json::objectValue);
  const RemoteId& identity = contact->GetRemoteId();
  element["@id"] = Utf8(identity.GetAddress());
  element["displayName"] = Utf8(contact->GetDisplayName());
  // The contact's own identity: a list entry's presence may name a number to call.
  element["preferredNumber"] = Utf8(contact->GetNumberOrAddress());
  // The contact gives its dialogs weakly; the lock holds them for the check, and dialogs already
  // gone count as no call.
  const boost::shared_ptr<Dialogs> dialogs = contact->GetDialogs().lock();
  element["incall"] = dialogs && !dialogs->GetDialogs().empty();
  // Without a presentity all the members below are missing together, the list flags included.
  if (const boost::shared_ptr<Presentity> presentity = contact->GetPresentity()) {
    element["presence"] = PresenceToJson(account, *presentity);
    element["vcard"] = Utf8(presentity->GetVcard());
    element["inlist"] = presentity->GetInList();
    element["addable"] = presentity->IsAddable();
    element["editable"] = presentity->IsEditable();
    element["removable"] = presentity->IsRemovable();
  }
  return element;
}

}  // namespace

ContactsProxy::ContactsProxy(IUserAccount* account)
    : account_(account), writer_(std::make_unique<Json::StyledWriter>()) {}

// Defined here because the unique_ptr needs the complete Json::StyledWriter to delete it, and the
// header only declares that class.
ContactsProxy::~ContactsProxy() = default;

std::string ContactsProxy::BuildContactsEvent(const std::vector<boost::shared_ptr<Contact>>& contacts,
                                              const std::wstring& query, const std::wstring& eventType) {
  Json::Value root(Json::objectValue);
  Json::Value& list = root["contacts"];
  if (!eventType.empty()) root["eventType"] = Utf8(eventType);
  list["query"] = Utf8(query);
  // Starts as null, and the first append turns it into an array. An empty list of contacts thus
  // stays null and does not become [].
  list["contact"] = Json::Value();
  for (const boost::shared_ptr<Contact>& contact : contacts) list["contact"].append(ContactToJson(account_, contact));
  return writer_->write(root);
}

}  // namespace mdl
