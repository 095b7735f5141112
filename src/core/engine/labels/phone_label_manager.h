#pragma once

#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/labels/iphone_label_manager.h"
#include "engine/request/request_object.h"

namespace mdl {

class HttpManager;
class ISettingsManager;

namespace orvelapi {
class IApiAccess;
}

namespace labels {

// Fetches the phone labels from the server's personal-contacts API:
// GET {server}/api/personal_contacts/phone_labels/{domain}?t={ticket}&locale={locale}.
// Every fetch runs to its end even when nobody listens any more; destroying
// the manager cancels them all: its pending list (the first base) goes last.
// GUI thread.
class PhoneLabelManager : public request::ManagerObject, public IPhoneLabelManager, private boost::noncopyable {
 public:
  // Without a settings store nothing is kept between runs: the labels are
  // the built-in ones.
  static boost::shared_ptr<PhoneLabelManager> Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                     const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                                     ISettingsManager* settings = nullptr);
  ~PhoneLabelManager() override;

  FetchedSignal::Connection FetchLabels(const std::wstring& locale, const FetchedSignal::Slot& slot) override;
  const PhoneLabels& GetLabels() override;
  boost::shared_ptr<IPhoneLabel> FindLabel(const std::wstring& value) override;

  static PhoneLabels GetDefaultLabels();

 private:
  class Fetch;

  PhoneLabelManager(const boost::weak_ptr<HttpManager>& httpManager,
                    const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess, ISettingsManager* settings);
  // A well-formed document from the server, kept for the next manager.
  void StoreDocument(const std::string& document);

  std::wstring LabelsUrl(const std::wstring& locale) const;

  const boost::weak_ptr<HttpManager> httpManager_;
  const boost::weak_ptr<orvelapi::IApiAccess> apiAccess_;
  ISettingsManager* const settings_;
  PhoneLabels labels_;
};

}  // namespace labels
}  // namespace mdl
