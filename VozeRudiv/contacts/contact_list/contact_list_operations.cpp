/*
 * Turns a chosen action on a contact into a server request and the answer into a notice. Adding,
 * removing and deleting each try a preferred channel first and fall back to an edit URL built from
 * the configuration, while VIP and blocking exist only through the contact status request. Actions
 * that need consent pass through Ask, whose stored callback starts the request once the user
 * agrees. What a request needs to stay alive sits in pending_, keyed by the contact's pointer. The
 * answer handlers look that entry up again to name the contact, so the entry has to be made before
 * the request starts.
 */
#include "contacts/contact_list/contact_list_operations.h"

#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/list_contact.h"
#include "engine/contactmanager/icontact_manager.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "ui/base/translate.h"
#include "ui/controls/message_dialog.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;
using brisol::log_channel::gui;

// Puts value in place of %1%: "%1% is now VIP" with "Ann" gives "Ann is now VIP". The value itself
// is not parsed as a format, so a percent sign in a contact's name does no harm.
std::wstring Filled(const std::wstring& text, const std::wstring& value) {
  try {
    return (boost::wformat(text) % value).str();
  } catch (const boost::io::format_error&) {
    // A translation without its place holder, or with a stray percent sign, makes boost::format
    // throw. The user then sees the raw text instead of the exception ending the action.
    return text;
  }
}

bool Succeeded(long code) { return code >= 200 && code <= 299; }

// Empty when the contact has no presence, so it then equals none of the named states.
std::wstring ServerStateOf(mdl::ListContact& contact) {
  const auto presentity = contact.GetPresentity();
  return presentity ? presentity->GetContactStatus() : std::wstring();
}

bool InList(mdl::ListContact& contact) {
  const auto presentity = contact.GetPresentity();
  return presentity && presentity->GetInList();
}

}  // namespace

// The latest request of each kind for one contact; the contact stays until
// they have answered.
struct ContactListOperations::Pending {
  // Owning the contact keeps its address from being reused by another contact while that address
  // is the key in pending_.
  boost::shared_ptr<mdl::ListContact> contact;
  boost::shared_ptr<mdl::contact::IContactStatusRequest> status;
  // Replacing or resetting this connection silences the handler of the earlier status request.
  boost::shared_ptr<boost::signals2::scoped_connection> statusDone;
  // Shared by add, remove and delete through the contact manager, so starting one of them replaces
  // the connection of the one before it.
  boost::shared_ptr<boost::signals2::scoped_connection> manager;
  // The edit URL request has to outlive the method that starts it, hence its place here.
  std::unique_ptr<mdl::MemHttpRequest> http;
};

// The code only matters for a failure, where it fills the "more info" text; a success ignores it.
void PostContactNotice(const std::wstring& text, bool failure, long code) {
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, mdl::LiveAidItem::CloseByType);
  notice->AddMember(text);
  if (failure) {
    notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
    notice->SetMoreInfoUrl(Filled(Tr("Received an http error message: %1%"), std::to_wstring(code)));
  }
  // The notice is handed over here and must not be touched afterwards.
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
}

ContactListOperations::ContactListOperations(Services services) : services_(std::move(services)) {}

ContactListOperations::~ContactListOperations() = default;

// Joins only the user and host parts, so user "ann" at host "pbx" gives "ann@pbx" without scheme
// or port. The result is empty without a presence, which is why the callers check for one first.
std::wstring ContactListOperations::AddressOf(mdl::ListContact& contact) {
  const auto presentity = contact.GetPresentity();
  if (!presentity) return {};
  const resip::Uri uri = presentity->GetUri();
  return brisol::Utf8ToWide(std::string(uri.user().c_str()) + "@" + uri.host().c_str());
}

// Finds or creates the contact's entry. The entry lives behind a unique_ptr, so the returned
// reference stays valid when other contacts are added to the map.
ContactListOperations::Pending& ContactListOperations::PendingFor(
    const boost::shared_ptr<mdl::ListContact>& contact) {
  auto& entry = pending_[contact.get()];
  if (!entry) entry = std::make_unique<Pending>();
  entry->contact = contact;
  return *entry;
}

// Asks for the remote settings anew at each call, so a changed configuration takes effect with the
// next action. Missing settings count as the feature being off.
bool ContactListOperations::StatusFeature() const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return remote && remote->IsFeatureEnabled(mdl::feature::kContactStatus);
}

bool ContactListOperations::PersonalContactApi() const {
  return services_.settings && services_.settings->GetBool(L"/configuration/personalcontactapi", false);
}

// Choosing the ordinary contact state is a removal: it leads to Remove, which may ask first.
void ContactListOperations::Choose(const boost::shared_ptr<mdl::ListContact>& contact,
                                  ContactStatus::ContactStatusID state) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Select Contact Status";
  switch (state) {
    case ContactStatus::Favorite:
      Add(contact);
      break;
    case ContactStatus::Contact:
      Remove(contact);
      break;
    case ContactStatus::VIP:
      MakeVip(contact);
      break;
    case ContactStatus::Blocked:
      Block(contact);
      break;
  }
}

// A contact without presence is ignored, since the server address is derived from it. Only the
// buddy list path checks whether the contact is already listed; it then ends without a notice.
void ContactListOperations::Add(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (!contact || !contact->GetPresentity()) return;
  if (StatusFeature()) {
    SetStatus(contact, ContactStatus::Favorite);
  } else if (PersonalContactApi()) {
    if (InList(*contact) || !services_.contacts) return;
    Pending& pending = PendingFor(contact);
    // The handler uses the bare pointer purely as a map key and reaches the contact through the
    // owning entry.
    const mdl::ListContact* key = contact.get();
    pending.manager = services_.contacts->AddToBuddylist(
        AddressOf(*contact), [this, key](long code, boost::shared_ptr<mdl::contact::DocumentObject>) {
          Report(key, L"Handle Add FavoriteContact Done. ResponseCode=", code, "%1% was added to your favorite list",
                 "Failed to add contact");
        });
  } else {
    RequestEditUrl(contact, true);
  }
}

void ContactListOperations::Remove(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (!contact || !contact->GetPresentity()) return;
  const bool feature = StatusFeature();
  const std::wstring state = ServerStateOf(*contact);
  // Nothing to remove: with the status feature the contact is already an ordinary one, without it
  // the contact is not in the list. No question is asked in that case.
  if (feature ? state == mdl::contact::kStatusContact : !InList(*contact)) return;
  // Going from blocked back to an ordinary contact takes nothing from the favourites, so it skips
  // the question.
  if (feature && state == mdl::contact::kStatusBlocked) {
    DoRemove(contact);
    return;
  }
  // Names the place the contact leaves, so a VIP is asked about with "Remove from VIP?". Any state
  // other than VIP or favourite falls back to "list".
  const std::wstring from = state == mdl::contact::kStatusVip        ? Tr("VIP")
                            : state == mdl::contact::kStatusFavorite ? Tr("favourites")
                                                                     : Tr("list");
  Ask(contact, Filled(Tr("Remove from %1%?"), from), Tr("This contact will be removed from your favourites list."),
      wxYES | wxNO, [this, contact] { DoRemove(contact); });
}

// Picks the channel again instead of taking over Remove's choice, because the configuration may
// have changed while the question was open.
void ContactListOperations::DoRemove(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (StatusFeature()) {
    SetStatus(contact, ContactStatus::Contact);
  } else if (PersonalContactApi()) {
    if (!services_.contacts) return;
    Pending& pending = PendingFor(contact);
    const mdl::ListContact* key = contact.get();
    pending.manager = services_.contacts->RemoveFromBuddylist(
        AddressOf(*contact), [this, key](long code, boost::shared_ptr<mdl::contact::DocumentObject>) {
          Report(key, L"Handle Remove FavoriteContact Done. ResponseCode=", code,
                 "%1% was removed from your favorite list", "Failed to remove contact");
        });
  } else {
    RequestEditUrl(contact, false);
  }
}

void ContactListOperations::Delete(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (!contact) return;
  std::wstring name = contact->GetDisplayName();
  // The dialog reads "&" as a mnemonic.
  for (std::size_t at = name.find(L'&'); at != std::wstring::npos; at = name.find(L'&', at + 2)) {
    // Doubles each ampersand, so "R&D" becomes "R&&D". The search resumes two characters on,
    // behind the pair; resuming one further would find the inserted character again and never end.
    name.insert(at, 1, L'&');
  }
  Ask(contact, Tr("Delete Contact?"),
      Filled(Tr("The contact for %1% will be permanently deleted and cannot be recovered. Are you sure?"), name),
      wxYES | wxNO, [this, contact] { DoDelete(contact); });
}

// Without the personal contact API this sends the same "remove" operation as DoRemove's fallback,
// and the notice then speaks of a removal, not a deletion.
void ContactListOperations::DoDelete(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (!PersonalContactApi()) {
    RequestEditUrl(contact, false);
    return;
  }
  if (!services_.contacts) return;
  Pending& pending = PendingFor(contact);
  const mdl::ListContact* key = contact.get();
  pending.manager = services_.contacts->DeletePersonalContact(
      contact, [this, key](long code, boost::shared_ptr<mdl::contact::ContactDocument>) {
        Report(key, L"Handle Delete FavoriteContact Done. ResponseCode=", code, "%1% was deleted",
               "Failed to delete contact");
      });
}

// Needs no question and has no fallback: without the status feature the call does nothing.
void ContactListOperations::MakeVip(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (contact && StatusFeature()) SetStatus(contact, ContactStatus::VIP);
}

void ContactListOperations::Block(const boost::shared_ptr<mdl::ListContact>& contact) {
  // Blocking has no fallback either, so the question is not shown when the feature is off or the
  // contact is already blocked.
  if (!contact || !contact->GetPresentity() || !StatusFeature() || ServerStateOf(*contact) == mdl::contact::kStatusBlocked) return;
  Ask(contact, Filled(Tr("Block %1%?"), contact->GetDisplayName()),
      InList(*contact) ? Tr("This contact will be removed from your favourites list and all calls from this contact "
                            "will be blocked.")
                       : Tr("All calls from this contact will be blocked."),
      wxOK | wxCANCEL, [this, contact] {
        // Checked again because the feature may have been switched off while the question was
        // open.
        if (StatusFeature()) SetStatus(contact, ContactStatus::Blocked);
      });
}

// Prefers the personal contact editor; if the API is off or no editor was supplied, the
// configuration's page opens with the contact's id.
void ContactListOperations::Edit(const boost::shared_ptr<mdl::ListContact>& contact) {
  if (!contact) return;
  if (PersonalContactApi() && services_.editContact) {
    services_.editContact(contact);
    return;
  }
  if (services_.openPage) services_.openPage(Tr("Edit contact") + L" " + contact->GetDisplayName(), contact->GetId());
}

// Common end of the three contact manager requests. The done text takes the contact's name as %1%,
// the failed text is shown as it is. at() throws for an unknown key, so PendingFor must have run
// before the request.
void ContactListOperations::Report(const mdl::ListContact* key, const wchar_t* heading, long code, const char* done,
                                   const char* failed) {
  BLOG_DEBUG(eventhandler) << heading << code;
  const bool ok = Succeeded(code);
  PostContactNotice(ok ? Filled(Tr(done), pending_.at(key)->contact->GetDisplayName()) : Tr(failed), !ok, code);
}

void ContactListOperations::Ask(const boost::shared_ptr<mdl::ListContact>& contact, const std::wstring& caption,
                                const std::wstring& message, long buttons, std::function<void()> then) {
  // Only the latest question's answer counts.
  confirmed_.disconnect();
  // Dropped before the new dialog is stored, so that the closing of an older one no longer reaches
  // this object.
  confirmationClosed_.disconnect();
  confirmation_ = new MessageDialog(services_.parent, caption, message, buttons, "wxART_QUESTION");
  // The callback holds its own reference to the contact, which therefore lives on until the
  // question is answered or replaced.
  confirmed_ = confirmation_->okSignal.connect(std::move(then));
  MessageDialog* asked = confirmation_;
  confirmationClosed_ = confirmation_->closedSignal.connect([this, asked] {
    // Clears the pointer only if it still means this dialog, so GetOpenConfirmation never loses a
    // newer one.
    if (confirmation_ == asked) confirmation_ = nullptr;
  });
}

void ContactListOperations::SetStatus(const boost::shared_ptr<mdl::ListContact>& contact,
                                      ContactStatus::ContactStatusID state) {
  if (!services_.contacts || !contact->GetPresentity()) return;
  Pending& pending = PendingFor(contact);
  // Disconnected before the new request is made, so a late answer to the old one brings no notice.
  pending.statusDone.reset();
  pending.status = services_.contacts->CreateContactStatusRequest(AddressOf(*contact));
  if (!pending.status) return;
  const mdl::ListContact* key = contact.get();
  // The handler is connected before Set starts the request; the other way round, a quick answer
  // could be missed.
  pending.statusDone = pending.status->ConnectSetDone(
      [this, key](boost::shared_ptr<mdl::contact::IContactStatusRequest>, long code, long,
                  const mdl::contact::ContactStatus& status) { OnStatusSet(key, code, status); });
  pending.status->Set({true, ContactStatus::ToServerStatus(state)});
}

void ContactListOperations::OnStatusSet(const mdl::ListContact* key, long code,
                                        const mdl::contact::ContactStatus& status) {
  BLOG_DEBUG(eventhandler) << L"Handle Set Contact Status Request Done. ResponseCode=" << code;
  // An answer that carries no status gives no notice.
  if (!status.present) return;
  const std::wstring& name = pending_.at(key)->contact->GetDisplayName();
  const bool ok = Succeeded(code);
  std::wstring text;
  // The wording follows the status in the answer, not the one that was asked for. A status outside
  // these four ends without a notice.
  switch (ContactStatus::FromServerStatus(status.contactStatus)) {
    case ContactStatus::Favorite:
      text = ok ? Filled(Tr("%1% was added to your favorite list"), name) : Tr("Failed to add contact");
      break;
    case ContactStatus::Contact:
      text = ok ? Filled(Tr("%1% was removed from your favorite list"), name) : Tr("Failed to remove contact");
      break;
    case ContactStatus::VIP:
      text = ok ? Filled(Tr("%1% is now VIP"), name) : Tr("Failed to make contact a VIP");
      break;
    case ContactStatus::Blocked:
      text = ok ? Filled(Tr("%1% is now blocked"), name) : Tr("Failed to block contact");
      break;
    default:
      return;
  }
  PostContactNotice(text, !ok, code);
}

// Last resort of add, remove and delete. Without a configured URL or an account it ends silently.
void ContactListOperations::RequestEditUrl(const boost::shared_ptr<mdl::ListContact>& contact, bool add) {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  const std::wstring base = remote ? remote->GetEditContactsUrl() : std::wstring();
  if (base.empty() || !services_.account) return;
  url_builder url(base);
  url.add_parameter(L"operation", add ? L"add" : L"remove");
  // The id is escaped because characters such as "&" or "=" would otherwise break up the query.
  url.add_parameter(L"uri", brisol::UrlEscape(contact->GetId(), true));
  Pending& pending = PendingFor(contact);
  const mdl::ListContact* key = contact.get();
  // Assigning the new request destroys the contact's previous one.
  pending.http = std::make_unique<mdl::MemHttpRequest>(
      *services_.account, url.str(),
      [this, key, add](long code) {
        BLOG_DEBUG(eventhandler) << L"Handle HTTP Sucess. ResponseCode=" << code;
        const auto& name = pending_.at(key)->contact->GetDisplayName();
        PostContactNotice(Filled(add ? Tr("%1% was added to the contact list") : Tr("%1% was removed from the contact list"),
                                 name),
                          false, code);
      },
      [add](int, long code) {
        BLOG_DEBUG(eventhandler) << L"Handle HTTP failure. ResponseCode=" << code;
        PostContactNotice(add ? Tr("Failed to add contact") : Tr("Failed to remove contact"), true, code);
      });
  // Started only after the request is stored in the entry, where the success handler looks up the
  // contact's name.
  pending.http->Get();
}

}  // namespace gui
