#include "engine/labels/phone_label_manager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/http/http_request.h"
#include "engine/labels/phone_label_document.h"
#include "engine/orvelapi/iapi_access.h"

namespace mdl {
namespace labels {

// One request and the listeners of its outcome.
class PhoneLabelManager::Fetch : private boost::noncopyable {
 public:
  FetchedSignal fetched;
  boost::shared_ptr<MemHttpRequest> request;
  // Reports a request that could not even start, from the loop.
  std::unique_ptr<AsyncExec> failure;
};

boost::shared_ptr<PhoneLabelManager> PhoneLabelManager::Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                               const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess) {
  return boost::shared_ptr<PhoneLabelManager>(new PhoneLabelManager(httpManager, apiAccess));
}

PhoneLabelManager::PhoneLabelManager(const boost::weak_ptr<HttpManager>& httpManager,
                                     const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess)
    : httpManager_(httpManager), apiAccess_(apiAccess) {}

PhoneLabelManager::~PhoneLabelManager() = default;

std::wstring PhoneLabelManager::LabelsUrl(const std::wstring& locale) const {
  const boost::shared_ptr<orvelapi::IApiAccess> access = apiAccess_.lock();
  if (!access) {
    return std::wstring();
  }
  url_builder url(access->GetBaseUrl() + L"/api/personal_contacts/phone_labels/" +
                  brisol::UrlEscape(access->GetDomain(), true));
  url.add_parameter(L"t", brisol::UrlEscape(access->GetTicket(), true));
  url.add_parameter(L"locale", brisol::UrlEscape(locale.empty() ? std::wstring(L"en") : locale, true));
  return url.str();
}

PhoneLabelManager::FetchedSignal::Connection PhoneLabelManager::FetchLabels(const std::wstring& locale,
                                                                             const FetchedSignal::Slot& slot) {
  pending_.push_back(std::make_unique<Fetch>());
  Fetch* fetch = pending_.back().get();
  const FetchedSignal::Connection connection = fetch->fetched.Connect(slot);
  try {
    const std::wstring url = LabelsUrl(locale);
    if (url.empty()) {
      throw std::runtime_error("the account is gone");
    }
    fetch->request = boost::make_shared<MemHttpRequest>(
        httpManager_, url, std::wstring(), std::wstring(),
        [this, fetch](long status) {
          Finish(fetch, status, ParsePhoneLabelDocument(fetch->request->GetResponse()));
        },
        [this, fetch](int, long status) { Finish(fetch, status, PhoneLabels()); });
    fetch->request->AddHeader(L"Accept: application/xml; charset=utf-8");
    fetch->request->Get();
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine)
        << L"PhoneLabelManager::FetchLabels, can't ask for the labels: " << brisol::Utf8ToWide(e.what());
    fetch->request.reset();
    fetch->failure = std::make_unique<AsyncExec>(
        boost::bind(&PhoneLabelManager::Finish, this, fetch, 0L, PhoneLabels()), 0, true);
  }
  return connection;
}

void PhoneLabelManager::Finish(Fetch* fetch, long status, const PhoneLabels& labels) {
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [fetch](const std::unique_ptr<Fetch>& item) { return item.get() == fetch; });
  if (found == pending_.end()) {
    return;
  }
  // Out of the list first: a listener may fetch again or drop the manager.
  const std::unique_ptr<Fetch> done = std::move(*found);
  pending_.erase(found);
  done->fetched(status, labels);
}

}  // namespace labels
}  // namespace mdl
