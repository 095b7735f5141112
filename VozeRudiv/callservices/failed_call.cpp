/*
 * Turns the failure that a local call channel reports into translated texts and the matching tone.
 * The constructor reads the channel once and copies what it needs, so PlayTone works later without
 * the channel. If no failure is reported, hasResponse_ stays false, no text is set and no tone is
 * played.
 */
#include "callservices/failed_call.h"

#include <boost/format.hpp>
#include <wx/intl.h>

#include "app/service_locator.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/settings/iapp_services.h"

namespace mdl {

namespace {

std::wstring Translated(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

// A catalogue's translation of the format may be broken; the English one is not.
std::wstring Details(const std::wstring& format, int code, const std::wstring& reason) {
  // Boost.Format throws on a malformed format string and also on a wrong number of arguments, so a
  // translation that lost its %2% ends in the fallback too. Code 500 with the reason "Server
  // Error" gives 500 in the first line and Server Error in the second.
  try {
    return (boost::wformat(format) % code % reason).str();
  } catch (const boost::io::format_error&) {
    return (boost::wformat(L"Received an error message: %1%\nReason: %2%") % code % reason).str();
  }
}

}  // namespace

FailedCall::FailedCall(const boost::shared_ptr<ILocalCallChannel>& channel) {
  CallFailureInfo info;
  hasResponse_ = channel && channel->GetFailureInfo(info);
  if (!hasResponse_) return;
  statusCode_ = info.statusCode;
  reasonPhrase_ = info.reasonPhrase;
  warningCode_ = info.warningCode;
  warningAgent_ = info.warningHost;
  warningText_ = info.warningText;
  switch (statusCode_) {
    case 403:
      title_ = Translated(L"Forbidden");
      message_ = Translated(L"You are not authorized");
      break;
    case 404:
      title_ = Translated(L"Unknown user");
      message_ = Translated(L"The user is unknown");
      break;
    case 480:
      title_ = Translated(L"User unavailable");
      message_ = Translated(L"The user is unavailable");
      break;
    case 486:
      title_ = Translated(L"Busy");
      message_ = Translated(L"The user is busy");
      break;
    case 487:
      // The call was cancelled: nothing to tell.
      break;
    case 488:
      title_ = Translated(L"Incompatible media or encryption");
      message_ = Translated(L"Incompatible media or encryption");
      break;
    case 603:
      title_ = Translated(L"Declined");
      message_ = Translated(L"The user declined your call");
      break;
    // Any other code, say 500, is the one case that fills details_: the general title says little,
    // so the code and reason phrase go along.
    default:
      title_ = Translated(L"Failed");
      message_ = Translated(L"The call failed");
      details_ = Details(Translated(L"Received an error message: %1%\nReason: %2%"), statusCode_, reasonPhrase_);
      break;
  }
}

// Without app services the handler is null, and the overload below then plays nothing.
void FailedCall::PlayTone() const {
  IAppServices* app = gui::GetAppServices();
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
