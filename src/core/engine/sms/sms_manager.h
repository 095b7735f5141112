#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/service_manager.h"
#include "engine/sms/isms_manager.h"

namespace mdl {

class IUserAccount;

// The program's own namespace of the SMS request and its answer.
inline constexpr wchar_t kSmsNamespace[] = L"urn:brisol:params:xml:ns:sms";

// The request document: the declaration, then <sms xmlns=…><message
// [from=…] to=…>text</message></sms> in UTF-8.
std::string SmsRequestDocument(const std::wstring& recipient, const std::wstring& text, const std::wstring* sender);
// The outcome an answer of the server reads as: its "sms-response" status,
// SMS_FAILED_TO_SEND for anything unreadable.
SmsResponseCode ReadSmsResponse(const std::string& answer);

// The SMS service of one account: each message is one HTTP POST of the
// request document to the configured "send-sms-url", its answer read into
// an outcome. It runs between a start that found the address and the next
// stop; a stop abandons the messages in flight (their results never come).
class SmsManager : public ISmsManager, public Network::ServiceManager {
 public:
  // Answers longer than this are not read (a status is a few bytes).
  static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

  explicit SmsManager(IUserAccount& account);
  ~SmsManager() override;

  bool IsRunning() const override { return running_; }
  RunningChangedSignal::Connection ConnectOnRunningChanged(const RunningChangedSignal::Slot& slot) override {
    return runningChanged_.Connect(slot);
  }
  ResultSignal::Connection Send(const std::wstring& recipient, const std::wstring& text, const std::wstring& sender,
                                const ResultSignal::Slot& slot) override;
  ResultSignal::Connection Send(const std::wstring& recipient, const std::wstring& text,
                                const ResultSignal::Slot& slot) override;

  class SmsSender;

 protected:
  void DoStart() override;
  void DoStop() override;
  void DoForceStop() override { DoStop(); }

 private:
  struct SenderInfo;

  ResultSignal::Connection Post(const std::string& body, const ResultSignal::Slot& slot);
  void OnSenderFinished(std::int32_t id);
  std::wstring SmsUrl() const;

  IUserAccount& account_;
  bool running_ = false;
  std::vector<std::shared_ptr<SenderInfo>> senders_;
  RunningChangedSignal runningChanged_;
};

}  // namespace mdl
