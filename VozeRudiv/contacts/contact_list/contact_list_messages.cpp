// The contact list's SMS and e-mail commands: an SMS to one contact (its
// row's button, the attendant key), an SMS or an e-mail to every contact
// listed (the main window's "Send message to listed contacts").
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contacts/contact_list/contact_list_item.h"
#include "contacts/contact_list/contact_list_rules.h"
#include "contacts/contact_list/contact_list_window.h"
#include "contacts/contact_list/icontact_sms_windows.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/sms/isms_manager.h"
#include "engine/subscription/presentity.h"
#include "platform/platform_utils.h"
#include "ui/controls/after_click.h"

namespace gui {

namespace {

// Groups of the list: the direct entry, the server's contacts, the store's.
constexpr int kDirectGroup = 0;
constexpr int kServerGroup = 2;
constexpr int kLocalGroup = 4;

boost::shared_ptr<mdl::Contact> Recipient(const mdl::ListContact& contact) {
  return boost::make_shared<mdl::IndividualContact>(contact.GetRemoteId().GetNameAddr(), contact);
}

// False when the user closed the question for the e-mail application.
bool EmailClientChosen(const ContactListServices& services, wxWindow* parent) {
  return !services.settings || !services.chooseEmailClient || services.chooseEmailClient(parent, *services.settings);
}

}  // namespace

IContactSmsWindows* ContactListWindow::SmsFrames() const {
  return services_.smsFrames ? services_.smsFrames() : nullptr;
}

bool ContactListWindow::CanSendSms(mdl::ListContact& contact) const {
  mdl::ISmsManager* sms = services_.account ? services_.account->GetSmsManager() : nullptr;
  if (!SmsFrames() || !sms || !sms->IsRunning()) return false;
  const boost::shared_ptr<mdl::Presentity> presentity = contact.GetPresentity();
  return !presentity || presentity->HasSmsCapability();
}

bool ContactListWindow::SendSms(mdl::ListContact& contact) {
  IContactSmsWindows* frames = SmsFrames();
  if (!frames || !CanSendSms(contact)) return false;
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Send SMS to " << contact.GetDisplayName();
  if (services_.clearDialText) services_.clearDialText();
  frames->OpenSmsFrame(Recipient(contact), std::wstring(), std::wstring());
  return true;
}

std::vector<boost::shared_ptr<mdl::Contact>> ContactListWindow::SmsRecipients(std::optional<Key> heading) const {
  std::vector<boost::shared_ptr<mdl::Contact>> recipients;
  // Without a heading every row counts; with one, the rows after it up to
  // the next heading.
  bool collecting = !heading;
  const auto& order = GetRows();
  for (std::size_t i = 0; i < order.Size(); ++i) {
    const Key key = order.At(i).key;
    if (key == kServerHeadingKey || key == kLocalHeadingKey) {
      if (heading) collecting = key == *heading;
      continue;
    }
    if (!collecting) continue;
    const ContactRow* row = FindRow(key);
    if (!row || !row->contact) continue;
    if (row->group == kServerGroup) {
      // A colleague's presence says whether a phone of theirs takes SMS.
      const boost::shared_ptr<mdl::Presentity> presentity = row->contact->GetPresentity();
      if (!presentity || !presentity->HasSmsCapability()) continue;
    } else if (row->group != kDirectGroup && row->group != kLocalGroup) {
      continue;
    }
    recipients.push_back(Recipient(*row->contact));
  }
  return recipients;
}

bool ContactListWindow::CanSendSmsToGroups() const {
  if (!services_.account || !SmsFrames()) return false;
  const boost::shared_ptr<mdl::IRemoteSettings> remote = services_.account->GetRemoteSettings();
  return remote && !remote->GetSendSmsUrl().empty();
}

void ContactListWindow::SendSmsToGroup(Key heading) {
  BLOG_INFO(brisol::log_channel::gui) << L"SendSmsToGroup";
  IContactSmsWindows* frames = SmsFrames();
  if (!frames) return;
  std::vector<boost::shared_ptr<mdl::Contact>> recipients = SmsRecipients(heading);
  if (services_.clearDialText) services_.clearDialText();
  frames->OpenSmsGroupFrame(recipients);
}

void ContactListWindow::SendSmsToList() {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Send SMS to list request";
  IContactSmsWindows* frames = SmsFrames();
  if (!frames) return;
  std::vector<boost::shared_ptr<mdl::Contact>> recipients = SmsRecipients();
  if (services_.clearDialText) services_.clearDialText();
  // Opened also without a recipient: contacts can be dropped on it.
  frames->OpenSmsGroupFrame(recipients);
}

std::wstring ContactListWindow::EmailAddressesOfList() const {
  std::set<std::wstring> addresses;
  const auto& order = GetRows();
  for (std::size_t i = 0; i < order.Size(); ++i) {
    const ContactRow* row = FindRow(order.At(i).key);
    if (!row || !row->contact || (row->group != kServerGroup && row->group != kLocalGroup)) continue;
    const boost::shared_ptr<mdl::ListContact>& contact = row->contact;
    // Null while the vCard is still on its way: that contact is left out.
    const mdl::ContactInfo* record = contact->GetContactInfo(mdl::Contact::Full);
    if (record && contact_rules::IsPlainEmailAddress(record->email)) addresses.insert(record->email);
  }
  const std::wstring separator =
      services_.settings && services_.emailSeparator ? services_.emailSeparator(*services_.settings) : L",";
  std::wstring text;
  for (const std::wstring& address : addresses) {
    if (!text.empty()) text += separator;
    text += address;
  }
  return text;
}

void ContactListWindow::SendEmailToList() {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Send email to list request";
  // The question for the e-mail application is a modal dialog: asked once
  // the menu's command has returned (a screen reader's click on the entry
  // is answered only then). The addresses are those listed by then.
  OpenAfterClick(*this, [this] {
    if (!EmailClientChosen(services_, this)) return;
    OpenMail(EmailAddressesOfList());
  });
}

void ContactListWindow::SendEmailTo(const std::wstring& address) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Send email to " << address;
  // A card's value is shown as stored: only a plain address goes into the
  // mailto text, so that a stored text cannot add recipients or headers.
  if (!contact_rules::IsPlainEmailAddress(address)) return;
  OpenAfterClick(*this, [this, address] {
    if (EmailClientChosen(services_, this)) OpenMail(address);
  });
}

void ContactListWindow::OpenMail(const std::wstring& addresses) {
  if (services_.openMail) {
    services_.openMail(addresses);
  } else {
    OpenMailTo(addresses);
  }
}

void ContactListWindow::MoveContactFocus(int step) {
  const auto& order = GetRows();
  std::optional<std::size_t> at;
  if (const auto focused = GetFocusedKey()) at = order.IndexOf(*focused);
  if (!at) {
    if (const auto selected = GetSelectedKey()) at = order.IndexOf(*selected);
  }
  // Without a focused or selected contact: the first one.
  if (!at || !FindRow(order.At(*at).key) || !FindRow(order.At(*at).key)->contact) {
    FocusFirstContact();
    return;
  }
  for (std::int64_t i = static_cast<std::int64_t>(*at) + step; i >= 0 && i < static_cast<std::int64_t>(order.Size());
       i += step) {
    const ContactRow* row = FindRow(order.At(static_cast<std::size_t>(i)).key);
    if (row && row->contact) {
      FocusRow(order.At(static_cast<std::size_t>(i)).key);
      ScrollToRow(order.At(static_cast<std::size_t>(i)).key);
      return;
    }
  }
}

void ContactListWindow::OnAttendantOperation(MenuAttendantOperation operation) {
  BLOG_INFO(brisol::log_channel::gui) << L"Menu Attendant handling: " << static_cast<int>(operation);
  boost::shared_ptr<mdl::ListContact> target = GetFocusedContact();
  if (!target) target = GetSelectedContact();
  switch (operation) {
    case MenuAttendantOperation::SendSms:
      if (target) SendSms(*target);
      break;
    case MenuAttendantOperation::SendIm:
      if (target && services_.openChat) OpenChat(*target);
      break;
    case MenuAttendantOperation::ContactsUp:
      MoveContactFocus(-1);
      break;
    case MenuAttendantOperation::ContactsDown:
      MoveContactFocus(1);
      break;
    default:
      break;
  }
}

}  // namespace gui
