#include "calls/info_messages/info_message_manager.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "calls/info_messages/info_message_text.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/diversion_info.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/icontact.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "platform/platform_utils.h"

namespace gui {

struct InfoMessageManager::Pending {
  Kind kind = Kind::Mail;
  InfoMessageValues values;
  boost::shared_ptr<mdl::Contact> recipient;
  Signal<void()>::Connection recipientChanged;
};

namespace {

std::wstring Tr(const std::wstring& text) { return wxGetTranslation(text).ToStdWstring(); }

// The name the record gives when the display name fell back to the address.
void RefreshNameFromRecord(mdl::Contact& contact, mdl::ContactInfo& record) {
  if (contact.GetDisplayName() != contact.GetAddress()) return;
  if (!record.firstName.empty() && !record.lastName.empty()) {
    record.displayName = record.firstName + L" " + record.lastName;
  } else if (!record.firstName.empty() || !record.lastName.empty()) {
    record.displayName = record.firstName.empty() ? record.lastName : record.firstName;
  }
}

}  // namespace

InfoMessageManager::InfoMessageManager(mdl::IUserAccount& account, InfoMessageServices services)
    : account_(account), services_(std::move(services)),
      smsFrames_(std::make_unique<SmsFrameManager>(services_.sms)) {
  if (mdl::IRemoteSettingsManager* remote = account_.GetRemoteSettingsManager()) {
    std::weak_ptr<bool> alive = alive_;
    remoteSettingsConnection_ = remote->ConnectSettingsChanged(
        [this, alive](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) {
          if (alive.lock()) CheckApiAvailability();
        });
  }
  CheckApiAvailability();
}

InfoMessageManager::~InfoMessageManager() {
  alive_.reset();
  smsFrames_.reset();
  remoteSettingsConnection_.reset();
  apiCheckConnection_.reset();
  apiCheck_.reset();
  pending_.clear();
}

std::wstring InfoMessageManager::BuildVcardUrl(const std::wstring& id) const {
  if (id.empty()) return {};
  const boost::shared_ptr<mdl::IRemoteSettings> remote = account_.GetRemoteSettings();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  if (domain.empty()) return {};
  // The ticket manager answers the activation ticket itself while the
  // device is activated.
  mdl::IUserTicketManager* tickets = account_.GetUserTicketManager();
  const std::wstring ticket = tickets ? tickets->GetTicket(mdl::TicketContact) : std::wstring();
  return BuildInfoMessageVcardUrl(services_.settings->GetString(L"/server/address"), domain, id, ticket);
}

void InfoMessageManager::CheckApiAvailability() {
  BLOG_INFO(brisol::log_channel::gui) << L"Check API";
  const std::wstring url = BuildVcardUrl(L"1");
  if (url.empty()) {
    BLOG_INFO(brisol::log_channel::gui) << L"Don't send request as url is empty";
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // Replacing the fetcher cancels a probe still running.
  apiCheckConnection_.reset();
  apiCheck_ = mdl::HttpVcardFetcher::Begin(
      account_, url, [this, alive](long status) { if (alive.lock()) OnApiCheckCompleted(status); },
      apiCheckConnection_);
}

void InfoMessageManager::OnApiCheckCompleted(long status) {
  apiAvailable_ = status == 200 || status == 404;
  BLOG_INFO(brisol::log_channel::gui) << L"Contact information API answered " << status;
  // The fetcher is still delivering this completion: it goes on a later turn.
  std::shared_ptr<mdl::HttpVcardFetcher> done(std::move(apiCheck_));
  Signal<void(long)>::Connection connection = std::move(apiCheckConnection_);
  if (wxTheApp && done) wxTheApp->CallAfter([done, connection] {});
}

bool InfoMessageManager::IsApiAvailable() const {
  return apiAvailable_;
}

void InfoMessageManager::CreateEmail(const boost::shared_ptr<mdl::IndividualContact>& recipient,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  CreateForPerson(Kind::Mail, recipient, call);
}

void InfoMessageManager::CreateSms(const boost::shared_ptr<mdl::IndividualContact>& recipient,
                                   const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  CreateForPerson(Kind::Sms, recipient, call);
}

void InfoMessageManager::CreateForPerson(Kind kind, const boost::shared_ptr<mdl::IndividualContact>& recipient,
                                         const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  if (!recipient || !call) return;
  if (recipient->GetAddress().empty()) recipient->SetVcardUrl(BuildVcardUrl(recipient->GetNumberOrAddress()));
  if (recipient->GetVcardUrl().empty()) recipient->SetVcardUrl(BuildVcardUrl(recipient->GetNumberOrAddress()));
  Create(kind, recipient, Tr(recipient->GetDisplayName()), call, true);
}

void InfoMessageManager::CreateEmail(const boost::shared_ptr<mdl::ListContact>& contact,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  if (!contact || !call) return;
  const auto recipient = RecipientFor(*contact);
  // The list's own vCard address when it has one: the e-mail needs the
  // address the record gives.
  const std::wstring own = contact->GetVcardUrl();
  recipient->SetVcardUrl(own.empty() ? BuildVcardUrl(recipient->GetNumberOrAddress()) : own);
  Create(Kind::Mail, recipient, Tr(contact->GetDisplayName()), call, false);
}

void InfoMessageManager::CreateSms(const boost::shared_ptr<mdl::ListContact>& contact,
                                   const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  if (!contact || !call) return;
  const auto recipient = RecipientFor(*contact);
  recipient->SetVcardUrl(BuildVcardUrl(recipient->GetNumberOrAddress()));
  Create(Kind::Sms, recipient, Tr(contact->GetDisplayName()), call, true);
}

boost::shared_ptr<mdl::IndividualContact> InfoMessageManager::RecipientFor(const mdl::ListContact& contact) {
  return boost::make_shared<mdl::IndividualContact>(&account_, contact.GetRemoteId().GetNameAddr(),
                                                     contact.GetRemoteId());
}

void InfoMessageManager::Create(Kind kind, const boost::shared_ptr<mdl::Contact>& recipient,
                                const std::wstring& recipientName,
                                const boost::shared_ptr<mdl::ILocalCallChannel>& call, bool nameFromDiversion) {
  BLOG_INFO(brisol::log_channel::gui) << (kind == Kind::Mail ? L"Create email for call " : L"Create SMS for call ")
                                      << call->GetId() << L" and contact " << recipient->GetDisplayName();
  auto message = std::make_shared<Pending>();
  message->kind = kind;
  message->recipient = recipient;
  message->values.recipientName = recipientName;
  if (nameFromDiversion) {
    // Only the first diverter counts; a withheld one leaves the name alone
    // (an empty display name greets nobody by name, as the header says).
    const std::vector<mdl::DiversionInfo> diversions = call->GetDiversionInfo();
    if (!diversions.empty() && mdl::MayNameDivertingParty(diversions.front())) {
      message->values.recipientName = brisol::Utf8ToWide(diversions.front().party.displayName().str());
    }
  }
  const boost::posix_time::ptime start = call->GetStartTime();
  const wxDateTime now = wxDateTime::Now();
  wxDateTime startTime = now;
  if (!start.is_special()) {
    const boost::posix_time::time_duration time = start.time_of_day();
    startTime = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(time.hours()),
                           static_cast<wxDateTime::wxDateTime_t>(time.minutes()));
  }
  message->values.callingTime = startTime.Format("%H:%M").ToStdWstring();
  message->values.callingDate = now.Format("%x").ToStdWstring();
  if (const boost::shared_ptr<mdl::IContact> caller = call->GetContact()) {
    message->values.callingName = Tr(caller->GetDisplayName());
    message->values.callingNumber = caller->GetRemoteId().GetPhoneNumber();
    message->values.contactInfo = InfoMessageContactText(caller->GetContactInfo(), account_.GetPhoneLabelManager());
  }
  if (TryOpen(*message)) return;
  std::weak_ptr<Pending> weak = message;
  std::weak_ptr<bool> alive = alive_;
  message->recipientChanged = recipient->ConnectOnChanged([this, alive, weak] {
    if (alive.lock()) OnRecipientChanged(weak);
  });
  pending_.push_back(std::move(message));
}

bool InfoMessageManager::TryOpen(Pending& message) {
  // Called from the contact's signal inside an HTTP completion: nothing may
  // escape. A message that cannot be opened is given up, not retried.
  try {
    return Open(message);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::gui) << L"The message about the call could not be opened: "
                                         << brisol::Utf8ToWide(e.what());
    return true;
  }
}

bool InfoMessageManager::Open(Pending& message) {
  mdl::ContactInfo* record = message.recipient->GetContactInfo(mdl::Contact::Full);
  if (!record) return false;
  message.values.yourName = YourName();
  if (message.kind == Kind::Mail) {
    if (message.values.recipientName == message.recipient->GetAddress()) {
      RefreshNameFromRecord(*message.recipient, *record);
      message.values.recipientName = message.recipient->GetDisplayName();
    }
    const std::wstring subject =
        SubstituteInfoMessage(ReadTemplate(kEmailSubjectTemplateKey, GetDefaultEmailSubject()), message.values);
    const std::wstring body =
        SubstituteInfoMessage(ReadTemplate(kEmailMessageTemplateKey, GetDefaultEmailMessage()), message.values);
    const std::wstring uri = BuildInfoMessageMailTo(record->email, subject, body);
    if (services_.openMail) {
      services_.openMail(uri);
    } else {
      OpenMailTo(uri);
    }
  } else {
    const std::wstring text =
        SubstituteInfoMessage(ReadTemplate(kSmsMessageTemplateKey, GetDefaultSmsMessage()), message.values);
    smsFrames_->OpenSmsFrame(message.recipient, std::wstring(), text);
  }
  return true;
}

void InfoMessageManager::OnRecipientChanged(const std::weak_ptr<Pending>& weak) {
  const std::shared_ptr<Pending> message = weak.lock();
  if (!message) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Contact updated for sending "
                                      << (message->kind == Kind::Mail ? L"mail" : L"SMS");
  if (!TryOpen(*message)) return;
  // The wait ends: a later change opens nothing more.
  message->recipientChanged.reset();
  std::erase(pending_, message);
}

std::wstring InfoMessageManager::YourName() const {
  const boost::shared_ptr<mdl::IRemoteSettings> remote = account_.GetRemoteSettings();
  return remote ? remote->GetDisplayName() : std::wstring();
}

std::wstring InfoMessageManager::ReadTemplate(const wchar_t* key, const std::wstring& fallback) const {
  return services_.settings->GetString(key, fallback);
}

}  // namespace gui
