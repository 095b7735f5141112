#include "engine/contact/contact.h"

#include <stdexcept>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/dialogs.h"
#include "resip/sip_message.h"

namespace mdl {
namespace {

const wchar_t kAnonymous[] = L"Anonymous";
// RFC 3261's anonymous URI, in the scheme-less form of an address.
const wchar_t kAnonymousAddress[] = L"anonymous@anonymous.invalid";

}  // namespace

Contact::Contact(const RemoteId& identity) : identity_(identity) {}

Contact::Contact(IUserAccount* account, const RemoteId& identity) : identity_(identity), account_(account) {
  vcardUrl_ = VcardUrlFor(identity_);
}

Contact::Contact(const Contact& other)
    : identity_(other.identity_),
      record_(other.record_),
      secondary_(other.secondary_),
      vcardUrl_(other.vcardUrl_),
      account_(other.account_),
      calendarState_(other.calendarState_) {}

Contact::~Contact() = default;

std::wstring Contact::VcardUrlFor(const RemoteId& identity) const {
  if (!account_ || identity.GetAddress().empty() || !identity.IsAsserted()) return std::wstring();
  ISettingsManager* settings = account_->GetSettingsManager();
  const boost::shared_ptr<IRemoteSettings> remote = account_->GetRemoteSettings();
  if (!settings || !remote) return std::wstring();
  const std::wstring server = remote->GetServerBaseUrl(settings->GetString(L"/server/address", L""));
  // The address is one query value: what could end it or start another
  // parameter is escaped.
  return server + L"/vozerudiv/getvcard?id=" + brisol::UrlEscape(identity.GetAddress(), true);
}

Contact::ChangedSignal::Connection Contact::ConnectOnChanged(const ChangedSignal::Slot& slot) {
  return changed_.Connect(slot);
}

boost::shared_ptr<Presentity> Contact::GetPresentity() { return boost::shared_ptr<Presentity>(); }

ContactInfo* Contact::GetContactInfo(ContactInfoLevel) { return record_.get(); }

std::wstring Contact::GetVcardUrl() const { return vcardUrl_; }

void Contact::SetVcardUrl(const std::wstring& url) { vcardUrl_ = url; }

boost::weak_ptr<Dialogs> Contact::GetDialogs() { return boost::weak_ptr<Dialogs>(); }

bool Contact::HasActiveDialogs() {
  const boost::shared_ptr<Dialogs> dialogs = GetDialogs().lock();
  if (!dialogs) return false;
  for (const auto& [id, dialog] : dialogs->GetDialogs()) {
    if (dialog.state && *dialog.state != DialogInfo::terminated) return true;
  }
  return false;
}

Contact::ChangedSignal::Connection Contact::ConnectOnDialogsChanged(const ChangedSignal::Slot& slot) {
  return dialogsChanged_.Connect(slot);
}

Contact::ChangedSignal::Connection Contact::ConnectOnDialogsEnded(const ChangedSignal::Slot& slot) {
  return dialogsEnded_.Connect(slot);
}

std::wstring Contact::GetDisplayName() const {
  const RemoteId& identity = identity_;
  if (identity.IsAnonymous()) return kAnonymous;
  if (identity.IsAsserted() && !identity.GetDisplayName().empty()) return identity.GetDisplayName();
  if (record_ && !record_->displayName.empty()) return record_->displayName;
  if (!identity.GetDisplayName().empty()) return identity.GetDisplayName();
  return identity.GetNumberOrAddress();
}

std::wstring Contact::GetAddress() const { return identity_.IsAnonymous() ? kAnonymousAddress : identity_.GetAddress(); }

std::wstring Contact::GetPhoneNumber() const { return identity_.IsAnonymous() ? kAnonymous : identity_.GetPhoneNumber(); }

std::wstring Contact::GetNumberOrAddress() const {
  return identity_.IsAnonymous() ? kAnonymous : identity_.GetNumberOrAddress();
}

bool Contact::GetSecondaryRemoteId(RemoteId& out) const {
  if (!secondary_) return false;
  out = *secondary_;
  return true;
}

void Contact::SetSecondaryRemoteId(const RemoteId& identity) {
  secondary_.emplace(identity);
  changed_();
}

void Contact::UpdateFromMessage(const resip::SipMessage& message) {
  std::optional<RemoteId> fresh;
  try {
    fresh.emplace(message);
  } catch (const std::invalid_argument&) {
    // Headers that name nobody: the party stays who it was.
    return;
  }
  if (identity_.IsAsserted() && !fresh->IsAsserted()) return;
  bool changed = false;
  if (*fresh != identity_) {
    identity_ = *fresh;
    secondary_.reset();
    changed = true;
  } else {
    const RemoteId before = identity_;
    try {
      identity_.UpdateFromMessage(message);
    } catch (const std::invalid_argument&) {
      identity_ = before;
    }
    changed = !before.IsIdenticalTo(identity_);
  }
  if (message.exists(resip::h_ReferredBy)) {
    try {
      secondary_.emplace(message.header(resip::h_ReferredBy), false);
    } catch (const std::exception&) {
      // An unreadable or empty Referred-By names no second party.
    }
  }
  vcardUrl_ = VcardUrlFor(identity_);
  if (changed) changed_();
}

void Contact::SetCalendarState(int state) {
  if (state == calendarState_) return;
  calendarState_ = state;
  changed_();
}

}  // namespace mdl
