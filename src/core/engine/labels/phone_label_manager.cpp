/*
 * Asks the server for phone labels, reports each outcome to its listener and keeps the last
 * well-formed answer in the settings. FetchLabels and GetLabels are separate paths: a listener
 * gets the labels parsed from its own answer, while GetLabels parses the stored document once and
 * falls back to the built-in list. The two meet only in the settings, so a fetch that ends after
 * the first GetLabels call shows its labels there only through a later manager.
 */
#include "engine/labels/phone_label_manager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/http/http_request.h"
#include "engine/labels/phone_label_document.h"
#include "engine/labels/phone_label.h"
#include "engine/orvelapi/iapi_access.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {
namespace labels {

// One fetch and the listener of its outcome.
class PhoneLabelManager::Fetch : public request::RequestObject,
                                 public boost::enable_shared_from_this<PhoneLabelManager::Fetch>,
                                 private boost::noncopyable {
 public:
  Fetch(PhoneLabelManager& owner, std::wstring url) : owner_(owner), url_(std::move(url)) {}

  FetchedSignal::Connection Connect(const FetchedSignal::Slot& slot) { return fetched_.Connect(slot); }

  // Both request callbacks and the catch branch lead to Finish, so a failure to send is reported
  // like a failed request, with status 0 and no labels.
  void Start() override {
    try {
      // LabelsUrl gives an empty text when the API access object no longer exists; throwing here
      // sends that case down the same path as a request that can't be started.
      if (url_.empty()) throw std::runtime_error("the account is gone");
      // The callbacks hold a bare this: the owner's pending list, filled before Start runs, is
      // what keeps this object alive until Finish takes it out.
      request_ = boost::make_shared<MemHttpRequest>(
          owner_.httpManager_, url_, std::wstring(), std::wstring(),
          [this](long status) {
            bool wellFormed = false;
            const std::string document = request_->GetResponse();
            const PhoneLabels labels = ParsePhoneLabelDocument(document, &wellFormed);
            // A broken document may still give the listener some labels, but it must not replace
            // the stored one. Storing comes before Finish because a listener may drop the manager,
            // after which owner_ can't be used.
            if (wellFormed) owner_.StoreDocument(document);
            Finish(status, labels);
          },
          [this](int, long status) { Finish(status, PhoneLabels()); });
      request_->AddHeader(L"Accept: application/xml; charset=utf-8");
      request_->Get();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::engine)
          << L"PhoneLabelManager::FetchLabels, can't ask for the labels: " << brisol::Utf8ToWide(e.what());
      request_.reset();
      // Reported from the loop, never inside FetchLabels.
      failure_ = std::make_unique<AsyncExec>([this] { Finish(0, PhoneLabels()); }, 0, true);
    }
  }

 private:
  // Out of the list first, kept alive here: a listener may fetch again or
  // drop the manager; nothing of the manager is touched afterwards.
  void Finish(long status, const PhoneLabels& labels) {
    const boost::shared_ptr<Fetch> self = shared_from_this();
    owner_.RemoveRequest(this);
    self->fetched_(status, labels);
  }

  PhoneLabelManager& owner_;
  const std::wstring url_;
  FetchedSignal fetched_;
  boost::shared_ptr<MemHttpRequest> request_;
  std::unique_ptr<AsyncExec> failure_;
};

namespace {

const wchar_t kStoredLabelsKey[] = L"/configuration/phonelabels";
// Parses to an empty list, so a missing store and a store without the key both end at the built-in
// labels in GetLabels.
const wchar_t kNoLabels[] = L"<phone_labels></phone_labels>";

}  // namespace

// The constructor is private, which boost::make_shared can't reach, hence the plain new.
boost::shared_ptr<PhoneLabelManager> PhoneLabelManager::Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                               const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                                               ISettingsManager* settings) {
  return boost::shared_ptr<PhoneLabelManager>(new PhoneLabelManager(httpManager, apiAccess, settings));
}

PhoneLabelManager::PhoneLabelManager(const boost::weak_ptr<HttpManager>& httpManager,
                                     const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                     ISettingsManager* settings)
    : httpManager_(httpManager), apiAccess_(apiAccess), settings_(settings) {}

// The bytes are widened for the settings store, and GetLabels turns them back into UTF-8 before
// parsing; the two conversions must stay a matching pair.
void PhoneLabelManager::StoreDocument(const std::string& document) {
  if (settings_) settings_->SetString(kStoredLabelsKey, brisol::Utf8ToWide(document));
}

const PhoneLabels& PhoneLabelManager::GetLabels() {
  // A filled list doubles as the mark that reading is done. The built-in fallback is never empty,
  // so after the first call the list isn't assigned again and references handed out earlier stay
  // valid.
  if (!labels_.empty()) return labels_;
  BLOG_DEBUG(brisol::log_channel::engine) << L"Reading phone labels from settings";
  const std::wstring stored = settings_ ? settings_->GetString(kStoredLabelsKey, kNoLabels) : std::wstring(kNoLabels);
  labels_ = ParsePhoneLabelDocument(brisol::WideToUtf8(stored));
  if (labels_.empty()) labels_ = GetDefaultLabels();
  return labels_;
}

// Goes through GetLabels, so the first lookup may read the settings. If two labels share a value,
// the earlier one wins.
boost::shared_ptr<IPhoneLabel> PhoneLabelManager::FindLabel(const std::wstring& value) {
  for (const boost::shared_ptr<IPhoneLabel>& label : GetLabels()) {
    if (label->GetValue() == value) return label;
  }
  return nullptr;
}

PhoneLabels PhoneLabelManager::GetDefaultLabels() {
  BLOG_WARNING(brisol::log_channel::engine)
      << L"Generating default phone labels, not able to fetch phone labels from server";
  // Each row is the value followed by the name, in the order GetLabels returns them.
  static const wchar_t* const defaults[][2] = {{L"HOME", L"Home"},         {L"WORK", L"Work"},
                                               {L"MOBILE", L"Mobile"},     {L"MAIN", L"Main"},
                                               {L"WORK_FAX", L"Work fax"}, {L"HOME_FAX", L"Home fax"},
                                               {L"PAGER", L"Pager"},       {L"OTHER", L"Other"}};
  PhoneLabels labels;
  for (const auto& [value, name] : defaults) labels.push_back(boost::make_shared<PhoneLabel>(value, name));
  return labels;
}

PhoneLabelManager::~PhoneLabelManager() = default;

std::wstring PhoneLabelManager::LabelsUrl(const std::wstring& locale) const {
  const boost::shared_ptr<orvelapi::IApiAccess> access = apiAccess_.lock();
  if (!access) {
    return std::wstring();
  }
  // The parts are escaped here, before they are joined. With ticket "t+1", domain "example.org"
  // and an empty locale, the path ends in "/phone_labels/example.org" and the query is
  // "t=t%2B1&locale=en"; a bare plus could be read as a space.
  url_builder url(access->GetBaseUrl() + L"/api/personal_contacts/phone_labels/" +
                  brisol::UrlEscape(access->GetDomain(), true));
  url.add_parameter(L"t", brisol::UrlEscape(access->GetTicket(), true));
  url.add_parameter(L"locale", brisol::UrlEscape(locale.empty() ? std::wstring(L"en") : locale, true));
  return url.str();
}

PhoneLabelManager::FetchedSignal::Connection PhoneLabelManager::FetchLabels(const std::wstring& locale,
                                                                             const FetchedSignal::Slot& slot) {
  const auto fetch = boost::make_shared<Fetch>(*this, LabelsUrl(locale));
  // The order matters: the list must own the fetch before its callbacks can run, and the slot must
  // be connected before Start so that no outcome is missed. The URL was built above, so it carries
  // the ticket and domain held at the time of the call.
  AddRequest(fetch);
  const FetchedSignal::Connection connection = fetch->Connect(slot);
  fetch->Start();
  return connection;
}

}  // namespace labels
}  // namespace mdl
