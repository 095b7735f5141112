#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {

class IAlertHandler;
class ILocalCallChannel;

// What the user is told, and hears, about a call that did not connect: made
// from the call's final failure response, read and dropped by its user.
class FailedCall {
 public:
  explicit FailedCall(const boost::shared_ptr<ILocalCallChannel>& channel);

  std::wstring GetTitle() const { return title_; }
  std::wstring GetMessage() const { return message_; }
  // Only for status codes the texts do not name.
  std::wstring GetDetails() const { return details_; }

  bool HasResponse() const { return hasResponse_; }
  int GetStatusCode() const { return statusCode_; }
  const std::wstring& GetReasonPhrase() const { return reasonPhrase_; }
  const std::wstring& GetWarningCode() const { return warningCode_; }
  const std::wstring& GetWarningAgent() const { return warningAgent_; }
  const std::wstring& GetWarningText() const { return warningText_; }

  // True for the codes that sound busy (486, 603); the rest sound the error tone.
  bool IsBusyTone() const { return statusCode_ == 486 || statusCode_ == 603; }
  // The tone of the failure through the application's alert handler;
  // nothing without a response.
  void PlayTone() const;
  void PlayTone(IAlertHandler* alertHandler) const;

 private:
  int statusCode_ = 0;
  std::wstring reasonPhrase_;
  std::wstring warningCode_;
  std::wstring warningAgent_;
  std::wstring warningText_;
  bool hasResponse_ = false;
  std::wstring title_;
  std::wstring message_;
  std::wstring details_;
};

}  // namespace mdl
