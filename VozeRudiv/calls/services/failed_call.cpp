/*
 * Turns a call's failure response into translated texts and a tone for the user. The constructor
 * does the work once: it copies the response and picks a title and message by status code, or
 * general texts with details for a code it does not know. PlayTone later uses the stored code to
 * choose between the two sounds.
 */
#include "calls/services/failed_call.h"

#include <boost/format.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/settings/iapp_services.h"
#include "ui/base/service_locator.h"

namespace mdl {

namespace {

std::wstring Translated(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

// A catalogue's translation of the format may be broken; the English one is not.
std::wstring Details(const std::wstring& format, int code, const std::wstring& reason) {
  // Code 500 with the reason "Server Error" gives "Received an error message: 500", then "Reason:
  // Server Error" on the next line.
  try {
    return (boost::wformat(format) % code % reason).str();
  } catch (const boost::io::format_error&) {
    return (boost::wformat(L"Received an error message: %1%\nReason: %2%") % code % reason).str();
  }
}

}  // namespace

FailedCall::FailedCall(const boost::shared_ptr<ILocalCallChannel>& channel) {
  CallFailureInfo info;
  // Without a channel or a failure response the texts stay empty, the code stays 0 and PlayTone
  // makes no sound.
  hasResponse_ = channel && channel->GetFailureInfo(info);
  if (!hasResponse_) return;
  statusCode_ = info.statusCode;
  reasonPhrase_ = info.reasonPhrase;
  warningCode_ = info.warningCode;
  warningAgent_ = info.warningHost;
  warningText_ = info.warningText;
  struct Texts {
    int code;
    const wchar_t* title;
    const wchar_t* message;
  };
  // 487: the call was cancelled, nothing to tell.
  static const Texts kTexts[] = {
      {403, L"Forbidden", L"You are not authorized"},
      {404, L"Unknown user", L"The user is unknown"},
      {480, L"User unavailable", L"The user is unavailable"},
      {486, L"Busy", L"The user is busy"},
      {487, nullptr, nullptr},
      {488, L"Incompatible media or encryption", L"Incompatible media or encryption"},
      {603, L"Declined", L"The user declined your call"},
  };
  // A listed code returns before the general texts, so its details stay empty; 487 leaves title
  // and message empty as well.
  for (const Texts& texts : kTexts) {
    if (texts.code != statusCode_) continue;
    if (texts.title) title_ = Translated(texts.title);
    if (texts.message) message_ = Translated(texts.message);
    return;
  }
  title_ = Translated(L"Failed");
  message_ = Translated(L"The call failed");
  details_ = Details(Translated(L"Received an error message: %1%\nReason: %2%"), statusCode_, reasonPhrase_);
}

void FailedCall::PlayTone() const {
  IAppServices* app = gui::GetAppServices();
  // Without application services a null handler is passed on, which the overload below accepts
  // silently.
  PlayTone(app ? app->GetAlertHandler().get() : nullptr);
}

void FailedCall::PlayTone(IAlertHandler* alertHandler) const {
  BLOG_DEBUG(brisol::log_channel::general) << L"Play tone on failed call";
  if (!hasResponse_ || !alertHandler) return;
  if (IsBusyTone()) {
    alertHandler->PlayBusyTone();
  } else {
    alertHandler->PlayConnectErrorTone(true);
  }
}

}  // namespace mdl
