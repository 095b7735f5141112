#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "contacts/contact_list/call_messages.h"
#include "messaging/sms_window/sms_services.h"

namespace mdl {
class Contact;
class HttpVcardFetcher;
class ILocalCallChannel;
class IndividualContact;
class IRemoteSettings;
class ISettingsManager;
class IUserAccount;
class ListContact;
struct ContactInfo;
}  // namespace mdl

namespace gui {

class SmsFrameManager;

struct InfoMessageServices {
  mdl::ISettingsManager* settings = nullptr;  // required
  // Hands a "mailto:" address to the desktop's mail program; empty:
  // OpenMailTo.
  // optional: the desktop's mail program by default; tests read the address
  std::function<void(const std::wstring& mailTo)> openMail;
  // For the SMS windows this manager opens (a manager of its own).
  SmsServices sms;
};

// Messages about a call to a colleague: "<caller> tried to call you", as an
// e-mail (the desktop's mail program, through a mailto: address) or an SMS
// (an SMS window with the text filled in), from the user's templates
// ("/template/..."). The recipient's record comes from the server's
// contact-information API; a message waits until it has arrived. The manager
// also probes that API (again on each new configuration): the rows offer the
// two commands only while IsApiAvailable. One per signed-in account, GUI
// thread.
class InfoMessageManager : public ICallMessages {
 public:
  InfoMessageManager(mdl::IUserAccount& account, InfoMessageServices services);
  ~InfoMessageManager() override;
  InfoMessageManager(const InfoMessageManager&) = delete;
  InfoMessageManager& operator=(const InfoMessageManager&) = delete;

  void CheckApiAvailability();
  bool IsApiAvailable() const override;

  void CreateEmail(const boost::shared_ptr<mdl::IndividualContact>& recipient,
                   const boost::shared_ptr<mdl::ILocalCallChannel>& call);
  void CreateSms(const boost::shared_ptr<mdl::IndividualContact>& recipient,
                 const boost::shared_ptr<mdl::ILocalCallChannel>& call);
  void CreateEmail(const boost::shared_ptr<mdl::ListContact>& recipient,
                   const boost::shared_ptr<mdl::ILocalCallChannel>& call) override;
  void CreateSms(const boost::shared_ptr<mdl::ListContact>& recipient,
                 const boost::shared_ptr<mdl::ILocalCallChannel>& call) override;

  SmsFrameManager& GetSmsFrameManager() { return *smsFrames_; }
  // Messages still waiting for their recipient's record.
  std::size_t GetPendingCount() const { return pending_.size(); }
  // The contact-information address of the id (a number or an address).
  std::wstring BuildVcardUrl(const std::wstring& id) const;

 private:
  enum class Kind { Mail, Sms };
  struct Pending;

  void CreateForPerson(Kind kind, const boost::shared_ptr<mdl::IndividualContact>& recipient,
                       const boost::shared_ptr<mdl::ILocalCallChannel>& call);
  boost::shared_ptr<mdl::IndividualContact> RecipientFor(const mdl::ListContact& contact);
  // `nameFromDiversion`: the call's first diverter, when its privacy lets
  // it be named, is who the message greets.
  void Create(Kind kind, const boost::shared_ptr<mdl::Contact>& recipient, const std::wstring& recipientName,
              const boost::shared_ptr<mdl::ILocalCallChannel>& call, bool nameFromDiversion);
  // True when the message is done with: it went out (the recipient's record
  // was there), or opening it failed.
  bool TryOpen(Pending& message);
  bool Open(Pending& message);
  void OnRecipientChanged(const std::weak_ptr<Pending>& message);
  void OnApiCheckCompleted(long status);
  std::wstring YourName() const;
  std::wstring ReadTemplate(const wchar_t* key, const std::wstring& fallback) const;

  mdl::IUserAccount& account_;
  InfoMessageServices services_;
  std::unique_ptr<SmsFrameManager> smsFrames_;
  std::vector<std::shared_ptr<Pending>> pending_;
  std::unique_ptr<mdl::HttpVcardFetcher> apiCheck_;
  Signal<void(long)>::Connection apiCheckConnection_;
  bool apiAvailable_ = false;
  Signal<void()>::Connection remoteSettingsConnection_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
