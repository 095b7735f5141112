// The remote control other programs of the user reach on the session bus.
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "calls/alerts/alert_handler.h"
#include "calls/call_manager/call_manager.h"
#include "engine/account/user_account_event.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "program/app/vozerudiv_app.h"
#include "program/remote_control/app_remote.h"
#include "program/remote_control/app_remote_bus_object.h"
#include "program/single_instance/instance_channel.h"

namespace gui {

void VozeRudivApp::OfferRemoteControl() {
  if (!instance_ || instance_->SessionBus() == nullptr) {
    BLOG_INFO(brisol::log_channel::general) << L"No session bus: no remote control for other programs";
    return;
  }
  mdl::AppRemote::Services services;
  services.signedIn = [this] { return account_ && account_->IsSignedIn(); };
  const auto remoteSettings = [this] {
    return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  };
  services.domain = [remoteSettings] {
    const auto remote = remoteSettings();
    return remote ? remote->GetDomain(L"") : std::wstring();
  };
  services.answerPlaces = [remoteSettings] {
    const auto remote = remoteSettings();
    return remote ? remote->GetAnswerPlaces() : mdl::IRemoteSettings::AnswerPlaces();
  };
  services.callHere = [this](const resip::NameAddr& target) {
    const resip::Data aor = target.uri().getAor();
    BLOG_INFO(brisol::log_channel::general) << L"Remote control: call "
                                            << brisol::Utf8ToWide(std::string(aor.data(), aor.size()));
    mdl::ILocalCallManager* calls = GetLocalCallManager();
    if (calls && calls->CreateOutgoing(target, true)) return true;
    // Where the dial field says it: the other program only hears "no".
    ShowStatus(wxGetTranslation(mdl::WhyNoCallNow(engine_ ? engine_->GetSoundSettings() : nullptr)).ToStdWstring());
    return false;
  };
  services.callFrom = [this](const resip::NameAddr& target, const std::wstring& answerPlaceType) {
    const resip::Data aor = target.uri().getAor();
    BLOG_INFO(brisol::log_channel::general) << L"Remote control: call from the answer place " << answerPlaceType
                                            << L": " << brisol::Utf8ToWide(std::string(aor.data(), aor.size()));
    // The program's manager, so that a call from another place keeps its
    // notice and hears the server's answer; the answer place is this call's
    // alone, and the user's options for the next call stay theirs. It tells
    // the user of a call it could not place.
    mdl::ICallManager* calls = GetCallManager();
    if (!calls) return false;
    mdl::NextCallOptions& options = calls->GetNextCallOptions();
    const mdl::NextCallOptions users = options;
    options = mdl::NextCallOptions();
    options.answerPlaceType = answerPlaceType;
    // A call from another place is the server's to make: asked for, it is
    // placed as far as this program can tell.
    const bool elsewhere = calls->IsCallingWithOtherDevice();
    const bool placed = calls->Create(target) != nullptr || elsewhere;
    options = users;
    return placed;
  };
  services.bringToFront = [this] {
    if (alertHandler_) alertHandler_->BringToFront(1);
  };
  remote_ = std::make_unique<mdl::AppRemote>(std::move(services));
  try {
    remoteObject_ = std::make_unique<mdl::AppRemoteBusObject>(instance_->SessionBus(), *remote_);
    if (account_) {
      remoteStatusConnection_ = account_->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
        if (!event || !remoteObject_) return;
        if (event->kind == mdl::UserAccountEvent::SignedIn || event->kind == mdl::UserAccountEvent::SignedOut) {
          remoteObject_->StatusChanged();
        }
      });
    }
    BLOG_INFO(brisol::log_channel::general) << L"Remote control offered at "
                                            << brisol::Utf8ToWide(mdl::AppRemoteBusObject::kObjectPath);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"No remote control for other programs: "
                                             << brisol::Utf8ToWide(e.what());
  }
}

}  // namespace gui
