#include "engine/contact/list_contact.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/server_request.h"
#include "engine/http/ihttp_request.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/presentity.h"
#include "engine/vcardcache/ivcard_cache.h"

namespace mdl {

namespace {

// What a list entry's presence document tells of the person: e-mail,
// organisation and the server's custom fields.
std::shared_ptr<ContactInfo> BasicRecordOf(const Presentity& presentity) {
  auto record = std::make_shared<ContactInfo>();
  Presentity::Field field;
  if (presentity.GetField(L"vCard:EMAIL", field)) record->email = field.GetText();
  if (presentity.GetField(L"vCard:Orgunit", field)) record->department = field.GetText();
  if (presentity.GetField(L"vCard:Orgname", field)) record->company = field.GetText();
  for (int n = 1; n <= 20; ++n) {
    const std::wstring id = L"brisol:field" + std::to_wstring(n);
    if (presentity.GetField(id, field)) record->customFields.push_back(ContactCustomField{id, L"", field.GetText()});
  }
  return record;
}

}  // namespace

ListContact::ListContact(IUserAccount* account, const RemoteId& identity, const ContactInfo& record,
                         const std::wstring& listId)
    : Contact(account, identity), listId_(listId) {
  SetRecord(std::make_shared<ContactInfo>(record), VcardRecord);
}

ListContact::ListContact(IUserAccount* account, const RemoteId& identity, const std::wstring& listId)
    : Contact(account, identity), listId_(listId) {}

ListContact::ListContact(IUserAccount* account, const RemoteId& identity,
                         const boost::shared_ptr<Presentity>& presentity, const std::wstring& listId)
    : Contact(account, identity), presentity_(presentity), listId_(listId) {
  if (presentity_) {
    presentityTerminated_ =
        presentity_->ConnectOnTerminated([this](long, const std::wstring&) { OnPresentityTerminated(); });
    SetVcardUrl(presentity_->GetVcard());
  }
}

ListContact::~ListContact() {
  picture_.reset();
  fetcher_.reset();
}

void ListContact::SetRecord(std::shared_ptr<ContactInfo> record, RecordState state) {
  SetContactInfo(std::move(record));
  recordState_ = state;
}

std::wstring ListContact::CacheKey() const {
  std::wstring key = listId_;
  const std::wstring::size_type scheme = key.find(L"sip:");
  if (scheme != std::wstring::npos) key.erase(scheme, 4);
  return key;
}

ContactInfo* ListContact::GetContactInfo(ContactInfoLevel level) {
  if (level != Basic && level != Full) return nullptr;
  if (recordState_ == VcardRecord) return Record().get();
  if (level == Basic) {
    UpdateBasicInfo();
    return Record().get();
  }
  // The cache also for a contact that has its basic record: it would
  // otherwise fetch every card it already has.
  bool picture = false;
  if (TakeCachedVcard(picture)) return picture ? Record().get() : nullptr;
  if (!fetcher_) GetVcardContactInfo();
  return nullptr;
}

bool ListContact::TakeCachedVcard(bool& picture) {
  IVcardCache* cache = GetAccount() ? GetAccount()->GetVcardCache() : nullptr;
  if (!presentity_ || !cache) return false;
  if (fetcher_) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Waiting for VCard fetch";
    // No second fetch, and nothing to return yet.
    picture = false;
    return true;
  }
  const std::wstring key = CacheKey();
  const std::wstring url = presentity_->GetVcard();
  BLOG_TRACE(brisol::log_channel::engine) << L"Getting cached vCard for " << key << L" with url " << url;
  const std::string cached = cache->ReadVcard(key, url);
  if (cached.empty()) return false;
  std::shared_ptr<ContactInfo> record;
  try {
    record = HttpVcardFetcher::ConvertToContactInfo(cached);
  } catch (const std::exception& e) {
    // A cached card that does not read: gone, and fetched again.
    BLOG_WARNING(brisol::log_channel::engine)
        << L"Dropping the cached vCard of " << key << L": " << brisol::Utf8ToWide(e.what());
    cache->DropVcard(key);
    return false;
  }
  SetRecord(record, VcardRecord);
  picture = true;
  if (!record->photoUrl.empty()) {
    record->image = cache->ReadImage(key, record->photoUrl);
    if (record->image.empty()) {
      StartPictureRequest(record->photoUrl);
      picture = false;
    }
  }
  return true;
}

void ListContact::UpdateBasicInfo() {
  if (!presentity_ || recordState_ == VcardRecord) return;
  SetRecord(BasicRecordOf(*presentity_), BasicRecord);
}

void ListContact::GetVcardContactInfo() {
  if (!presentity_ || fetcher_ || !GetAccount()) return;
  const std::wstring url = presentity_->GetVcard();
  if (url.empty()) return;
  BLOG_TRACE(brisol::log_channel::engine) << L"Fetching v-card for user " << listId_ << L" from server.";
  fetcher_ = HttpVcardFetcher::Begin(*GetAccount(), url, [this](long status) { OnVcardGetFinished(status); }, fetched_);
}

void ListContact::OnVcardGetFinished(long status) {
  const std::unique_ptr<HttpVcardFetcher> fetcher = std::move(fetcher_);
  std::shared_ptr<ContactInfo> record = fetcher ? fetcher->TakeRecord(status) : nullptr;
  if (!record) return;
  const std::wstring key = CacheKey();
  const std::wstring url = presentity_ ? presentity_->GetVcard() : GetVcardUrl();
  BLOG_TRACE(brisol::log_channel::engine) << L"Writing cached vCard for " << key << L" with url " << url;
  if (IVcardCache* cache = GetAccount()->GetVcardCache()) cache->WriteVcard(key, url, fetcher->GetResponse());
  SetRecord(record, VcardRecord);
  if (!record->photoUrl.empty()) {
    StartPictureRequest(record->photoUrl);
  } else {
    EmitChanged();
  }
}

void ListContact::StartPictureRequest(const std::wstring& url) {
  picture_ = ServerGet::Start(*GetAccount(), url, [this](bool loaded) { OnPicture(loaded); });
}

void ListContact::OnPicture(bool loaded) {
  const std::unique_ptr<ServerGet> request = std::move(picture_);
  const std::shared_ptr<ContactInfo>& record = Record();
  if (loaded && record) {
    record->image = request->GetResponse();
    if (IVcardCache* cache = GetAccount()->GetVcardCache()) cache->WriteImage(CacheKey(), record->photoUrl, record->image);
  }
  EmitChanged();
}

void ListContact::OnPresentityTerminated() {
  presentityLost_ = true;
  presentityTerminated_.reset();
  presentity_.reset();
}

void ListContact::ForgetDialogs() {
  dialogsTerminated_.reset();
  dialogsUpdated_.reset();
}

void ListContact::SetDialogs(const boost::weak_ptr<Dialogs>& dialogs) {
  ForgetDialogs();
  dialogs_ = dialogs;
  if (const boost::shared_ptr<Dialogs> source = dialogs_.lock()) {
    dialogsTerminated_ = source->ConnectOnTerminated([this](long, const std::wstring&) {
      dialogs_.reset();
      ForgetDialogs();
      EmitDialogsEnded();
    });
    dialogsUpdated_ = source->ConnectOnUpdated([this](const resip::Contents*) { EmitDialogsChanged(); });
  }
  EmitDialogsChanged();
}

}  // namespace mdl
