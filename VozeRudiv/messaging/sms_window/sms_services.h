#pragma once

#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {
class Contact;
class IRemoteSettings;
class ISettingsManager;
class ISmsManager;
namespace labels {
class IPhoneLabelManager;
}
}  // namespace mdl

namespace gui {

// What the SMS windows reach outside their recipients. Any of them may be
// missing: a window without an SMS service says the service is not there.
struct SmsServices {
  // The account the windows belong to ("/server/address", "/server/user-name").
  mdl::ISettingsManager* settings = nullptr;
  // The account's SMS service of the moment.
  std::function<mdl::ISmsManager*()> smsManager;
  // The configuration in force: the text's length limit, the sender lines.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // The names of the labels stored with the recipients' numbers.
  std::function<mdl::labels::IPhoneLabelManager*()> phoneLabels;
  // The contact a dragged contact row stands for (by its address), or null:
  // a drop of anything else adds nobody.
  std::function<boost::shared_ptr<mdl::Contact>(const std::wstring& address)> findContact;
};

}  // namespace gui
