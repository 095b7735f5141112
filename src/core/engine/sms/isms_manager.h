#pragma once

#include <cstdint>
#include <string>

#include "brisolutils/signal.h"

namespace mdl {

// The outcome of one SMS as the telephony server's answer gives it.
enum SmsResponseCode {
  // Accepted for sending.
  SMS_OK = 0,
  // Not sent; also every failure of the exchange itself and every answer
  // the program cannot read.
  SMS_FAILED_TO_SEND = 1,
  SMS_NO_MOBILE_PHONE = 2,
  SMS_INVALID_NUMBER = 3,
  SMS_NO_SMS_PROVIDER = 4,
  SMS_MAX_LENGTH_EXCEEDED = 5,
};

// Text messages to phones through the telephony server's SMS service.
// GUI thread.
class ISmsManager {
 public:
  typedef Signal<void(bool)> RunningChangedSignal;
  // The HTTP status of the answer (0 when none came) and the outcome.
  typedef Signal<void(std::int32_t, SmsResponseCode)> ResultSignal;

  virtual ~ISmsManager() = default;

  // Started with the server's SMS address configured.
  virtual bool IsRunning() const = 0;
  virtual RunningChangedSignal::Connection ConnectOnRunningChanged(const RunningChangedSignal::Slot& slot) = 0;
  // Sends `text` to `recipient`, naming `sender` as its sender; the result
  // reaches `slot` once, later, while the caller keeps the connection.
  // Throws std::runtime_error when the manager cannot send at all.
  virtual ResultSignal::Connection Send(const std::wstring& recipient, const std::wstring& text,
                                        const std::wstring& sender, const ResultSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection Send(const std::wstring& recipient, const std::wstring& text,
                                        const ResultSignal::Slot& slot) = 0;
};

}  // namespace mdl
