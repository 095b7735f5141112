#include "engine/contact/individual_contact.h"

#include <exception>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/server_request.h"
#include "engine/http/ihttp_request.h"
#include "engine/iengine.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/dialog_subscription.h"
#include "engine/subscription/idialog_uac.h"
#include "engine/subscription/ipresence_uac.h"
#include "engine/subscription/presentity_subscription.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

namespace {

IVcardCache* CacheOf(IUserAccount* account) { return account ? account->GetVcardCache() : nullptr; }

IUAServices* UserAgentOf(IUserAccount* account) {
  IEngine* engine = account ? account->GetEngine() : nullptr;
  return engine ? engine->GetUserAgent() : nullptr;
}

}  // namespace

IndividualContact::IndividualContact(IUserAccount* account, const resip::NameAddr& nameAddr, const RemoteId& identity)
    : Contact(account, identity), nameAddr_(nameAddr) {
  identity_.SetNameAddr(nameAddr_);
}

IndividualContact::IndividualContact(const resip::NameAddr& nameAddr, const Contact& contact)
    : Contact(contact), nameAddr_(nameAddr) {
  identity_.SetNameAddr(nameAddr_);
}

IndividualContact::~IndividualContact() {
  // Their reports would reach a contact that is going.
  picture_.reset();
  fetcher_.reset();
}

boost::weak_ptr<Dialogs> IndividualContact::GetDialogs() {
  return boost::weak_ptr<Dialogs>(boost::shared_ptr<Dialogs>(dialogSubscription_));
}

ContactInfo* IndividualContact::GetContactInfo(ContactInfoLevel) {
  IVcardCache* cache = CacheOf(GetAccount());
  const std::wstring address = identity_.GetAddress();
  const std::wstring url = GetVcardUrl();
  if (cache && !address.empty() && !url.empty()) {
    const std::string cached = cache->ReadVcard(address, url);
    if (!cached.empty()) {
      try {
        std::shared_ptr<ContactInfo> record = HttpVcardFetcher::ConvertToContactInfo(cached);
        SetContactInfo(record);
        if (!record->photoUrl.empty()) {
          record->image = cache->ReadImage(address, record->photoUrl);
          if (record->image.empty()) StartPictureRequest(record->photoUrl);
        }
        return record.get();
      } catch (const std::exception& e) {
        // A cached card that does not read: gone, and fetched again below.
        BLOG_WARNING(brisol::log_channel::engine)
            << L"Dropping the cached vCard of " << address << L": " << brisol::Utf8ToWide(e.what());
        cache->DropVcard(address);
      }
    }
  }
  if (!Record() && !url.empty() && !fetcher_) StartFetch();
  return Record().get();
}

void IndividualContact::StartFetch() {
  if (!GetAccount()) return;
  fetcher_ = HttpVcardFetcher::Begin(*GetAccount(), GetVcardUrl(), [this](long status) { OnVcardFetched(status); },
                                     fetched_);
}

void IndividualContact::OnVcardFetched(long status) {
  // Kept until the handler ends: it reads the answer.
  const std::unique_ptr<HttpVcardFetcher> fetcher = std::move(fetcher_);
  std::shared_ptr<ContactInfo> record = fetcher ? fetcher->TakeRecord(status) : nullptr;
  if (!record) return;
  SetContactInfo(record);
  if (IVcardCache* cache = CacheOf(GetAccount())) {
    cache->WriteVcard(identity_.GetAddress(), GetVcardUrl(), fetcher->GetResponse());
  }
  if (!record->photoUrl.empty()) {
    StartPictureRequest(record->photoUrl);
  } else {
    EmitChanged();
  }
}

void IndividualContact::StartPictureRequest(const std::wstring& url) {
  if (!GetAccount()) return;
  picture_ = ServerGet::Start(*GetAccount(), url, [this](bool loaded) { OnPicture(loaded); });
}

void IndividualContact::OnPicture(bool loaded) {
  const std::unique_ptr<ServerGet> request = std::move(picture_);
  const std::shared_ptr<ContactInfo>& record = Record();
  if (loaded && record) {
    record->image = request->GetResponse();
    if (IVcardCache* cache = CacheOf(GetAccount())) {
      cache->WriteImage(identity_.GetAddress(), record->photoUrl, record->image);
    }
  }
  EmitChanged();
}

SubscribingIndividualContact::SubscribingIndividualContact(IUserAccount* account, const resip::NameAddr& nameAddr,
                                                           const RemoteId& identity)
    : IndividualContact(account, nameAddr, identity) {
  Subscribe();
}

SubscribingIndividualContact::SubscribingIndividualContact(const resip::NameAddr& nameAddr, const Contact& contact)
    : IndividualContact(nameAddr, contact) {
  Subscribe();
}

void SubscribingIndividualContact::Subscribe() {
  IUAServices* agent = UserAgentOf(GetAccount());
  IPresenceUac* presence = agent ? agent->GetPresenceUac() : nullptr;
  if (!presence) return;
  presentity_ = boost::shared_ptr<PresentitySubscription>(
      presence->CreatePresentitySubscription(GetNameAddr().uri(), GetAccount()->GetUserProfile()));
}

SubscribingIndividualContact::~SubscribingIndividualContact() {
  try {
    if (auto* subscription = dynamic_cast<PresentitySubscription*>(presentity_.get())) subscription->Stop();
    if (dialogSubscription_) dialogSubscription_->Stop();
  }
  MDL_CATCH_ALL
}

Contact::ChangedSignal::Connection SubscribingIndividualContact::ConnectOnDialogsChanged(
    const ChangedSignal::Slot& slot) {
  if (!dialogSubscription_) {
    IUAServices* agent = UserAgentOf(GetAccount());
    if (IDialogUac* dialogs = agent ? agent->GetDialogUac() : nullptr) {
      dialogSubscription_ = boost::shared_ptr<DialogSubscription>(
          dialogs->CreateDialogSubscription(GetNameAddr().uri(), GetAccount()->GetUserProfile()));
      const auto changed = [this](const DialogInfo&) { EmitDialogsChanged(); };
      added_ = dialogSubscription_->ConnectOnDialogAdded(changed);
      updated_ = dialogSubscription_->ConnectOnDialogUpdated(changed);
      removed_ = dialogSubscription_->ConnectOnDialogRemoved(changed);
    }
  }
  return IndividualContact::ConnectOnDialogsChanged(slot);
}

}  // namespace mdl
