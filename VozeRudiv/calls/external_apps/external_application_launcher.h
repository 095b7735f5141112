#pragma once

#include <functional>
#include <string>

#include "brisolutils/signal.h"
#include "calls/external_apps/iexternal_application_helper.h"

namespace mdl {

class ILocalCallManager;
class ISettingsManager;

// Opens the configured applications with a call's values: every
// auto-launch application for each incoming call, any of them on request.
// The list is read from "/general/external-launch-parameter" once, at
// construction; the setting changes only through SaveApplications.
class ExternalApplicationLauncher : public IExternalApplicationHelper {
 public:
  struct Desktop {
    // Opens a URI, true when its handler started. By default the desktop's
    // default handler of the scheme (LaunchWithDefaultHandler).
    std::function<bool(const std::wstring& uri)> open;
    // Tells the user of a failed automatic launch. By default a closable
    // live aid notice that goes after 30 minutes.
    std::function<void(const std::wstring& text)> notify;
  };

  // Without a call manager only requested launches happen.
  ExternalApplicationLauncher(ISettingsManager& settings, ILocalCallManager* calls, Desktop desktop = {});
  ~ExternalApplicationLauncher() override;

  ExternalApplications GetApplications() const override { return applications_; }
  void SetApplications(const ExternalApplications& applications) override { applications_ = applications; }
  void SaveApplications() override;
  bool LaunchApplication(const std::wstring& description, const boost::shared_ptr<ILocalCallChannel>& call) override;
  bool BuildLaunchUri(std::wstring& out, const ExternalApplication& application, const std::wstring& callingNumber,
                      const std::wstring& callingName, const std::wstring& metaText,
                      const std::wstring& transferredBy) override;

  // What the call-created signal runs for an incoming call, given its
  // values: each auto-launch application in list order, each failure with
  // a notice of its own.
  void LaunchForIncomingCall(const ExternalCallValues& values);

 private:
  void OnCallCreated(const boost::shared_ptr<ILocalCallChannel>& call);
  bool Launch(const ExternalApplication& application, const ExternalCallValues& values);

  ISettingsManager& settings_;
  Desktop desktop_;
  ExternalApplications applications_;
  Signal<void()>::Connection callCreated_;  // dropping it ends the subscription
};

// The four values of a call: number and name empty for an anonymous party,
// the name empty when it is only a phone number; "$TRANSFERREDBY" names
// the party that transferred the call ("Anonymous", translated, for a
// withheld one). False when the call has no remote contact.
bool ExternalCallValuesOf(const ILocalCallChannel& call, ExternalCallValues& values);

}  // namespace mdl
