// Call requests: from the command line, from a later start's forwarded one and from F8.
#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/call_manager/call_manager.h"
#include "calls/dial_key/dial_key.h"
#include "calls/services/dtmf_sender.h"
#include "engine/account/user_account_event.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/useraccount/user_account.h"
#include "program/app/vozerudiv_app.h"
#include "settings/settings_manager.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

// Takes a request to call from its arrival to a placed call. A URI from a command line goes
// through HandleCallRequest, which shows it in the window, to HandleOpenUrl, which passes it on or
// keeps it in pendingCallRequest_ until the account signs in. PlaceCallRequest then dials, and the
// dial key calls it directly, without that wait. The window is optional throughout: frame_ is
// tested before each use.
void VozeRudivApp::OnForwarded(const std::vector<std::wstring>& arguments) {
  const CommandLineResult parsed = ParseCommandLine(arguments);
  if (parsed.exitCode) {
    BLOG_WARNING(brisol::log_channel::general) << L"Forwarded command line not understood: " << parsed.message;
    return;
  }
  if (!parsed.options.callUri.empty()) {
    HandleCallRequest(parsed.options.callUri);
    return;
  }
  if (frame_ != nullptr) {
    frame_->Show();
    frame_->Iconize(false);
    frame_->Raise();
  }
}

void VozeRudivApp::HandleCallRequest(const std::wstring& uri) {
  BLOG_INFO(brisol::log_channel::general) << L"Call request: " << uri;
  if (frame_ != nullptr) {
    // Shown before anything is dialled, so that PlaceCallRequest has a displayed request to end or
    // to follow.
    frame_->ShowCallRequest(uri);
  }
  HandleOpenUrl(uri);
  // A request from the desktop is rare and worth having on disk at once.
  logging_->FlushLogFiles();
}

void VozeRudivApp::HandleOpenUrl(const std::wstring& uri) {
  if (account_ && account_->IsSignedIn()) {
    PlaceCallRequest(uri);
    return;
  }
  if (!account_) {
    BLOG_WARNING(brisol::log_channel::general) << L"No account to place the requested call with";
    return;
  }
  // The first start hands its request over before the account has signed
  // in; a later one replaces it, as the user asked last.
  BLOG_INFO(brisol::log_channel::general) << L"The call request waits for the sign-in";
  // The handler below reads this member instead of capturing the URI, so of two requests made
  // before the sign-in only the second is dialled.
  pendingCallRequest_ = uri;
  accountEventConnection_ = account_->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
    if (!event || event->kind != mdl::UserAccountEvent::SignedIn || pendingCallRequest_.empty()) return;
    const std::wstring request = std::move(pendingCallRequest_);
    // A moved-from string has no guaranteed content. Clearing it makes a second SignedIn event
    // find nothing to dial.
    pendingCallRequest_.clear();
    // Not inside the account's own signal.
    CallAfter([this, request] { PlaceCallRequest(request); });
  });
}


// Checks the account and both call managers itself, because it may run later from the event queue
// or straight from the dial key.
void VozeRudivApp::PlaceCallRequest(const std::wstring& uri) {
  mdl::ILocalCallManager* calls = GetLocalCallManager();
  if (!callManager_ || !calls || !account_) {
    BLOG_WARNING(brisol::log_channel::general) << L"No account to place the requested call with";
    if (frame_ != nullptr) frame_->EndCallRequest();
    return;
  }
  const auto [number, digits] = DtmfSender::SplitDialString(uri);
  const boost::shared_ptr<mdl::IRemoteSettings> remote = account_->GetRemoteSettings();
  boost::shared_ptr<mdl::ILocalCallChannel> call;
  try {
    // Only the number goes into the address; the digits follow once there is a call. Without
    // remote settings the domain is empty. An exception here ends the displayed request instead of
    // leaving it open.
    call = callManager_->Create(mdl::MakeDialUri(number, remote ? remote->GetDomain(L"") : std::wstring()));
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::general) << L"The call request is no address to call: " << number << L" ("
                                               << brisol::Utf8ToWide(e.what()) << L")";
    if (frame_ != nullptr) frame_->EndCallRequest();
    return;
  }
  if (frame_ != nullptr) frame_->FollowCallRequest(call);
  // The subscription of an earlier request must not outlive it, even if this call needs none, or
  // it would hand this request's window a later call.
  callRequestReported_.disconnect();
  mdl::ICTICallManager* ctiCalls = GetCTICallManager();
  if (call && ctiCalls != nullptr && boost::dynamic_pointer_cast<mdl::ICTICallChannel>(call)) {
    callRequestReported_ = ctiCalls->ConnectOnCTICallCreated([this](const boost::shared_ptr<mdl::ICTICallChannel>& c) {
      // Works once: the first CTI call reported is handed to the window, and later ones no longer
      // arrive here.
      callRequestReported_.disconnect();
      BLOG_INFO(brisol::log_channel::general) << L"The call request's call is reported: "
                                              << (c ? c->GetCTICallId() : std::wstring());
      if (frame_ != nullptr) frame_->FollowCallRequest(c);
    });
  }
  if (!call) return;
  if (frame_ != nullptr) frame_->ShowCalls();
  if (digits.empty()) return;
  // A new account brings its own call manager: the sender follows it.
  if (!dtmfSender_ || dtmfSenderAccount_.lock() != account_) {
    dtmfSender_ = std::make_unique<DtmfSender>(*calls, mdl::GlibTimerSource());
    // Held weakly, so the sender does not keep an old account alive. An expired one locks to null,
    // which differs from the account checked above, and a new sender is made.
    dtmfSenderAccount_ = account_;
  }
  dtmfSender_->QueueDtmfString(call, digits);
}

void VozeRudivApp::CreateDialKey() {
  gui::DialKeyServices services;
  // A borrowed pointer: the settings have to outlive the dial key.
  services.settings = settings_.get();
  // As a call request from outside the window: it follows in the window.
  services.dial = [this](const std::wstring& number) { PlaceCallRequest(number); };
  services.tell = [this](const std::wstring& text) { ShowStatus(text); };
  services.selectedText = gui::SelectedTextOnTheDesktop;
  dialKey_ = std::make_unique<gui::DialKey>(std::move(services));
}

}  // namespace gui
