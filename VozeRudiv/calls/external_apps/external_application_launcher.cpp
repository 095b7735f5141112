/*
 * Connects the stored list of applications to calls. The constructor loads the list and subscribes
 * to new calls; an incoming one has its values read from its contact, and each auto-launch
 * application is then opened with them. A launch on request takes the same path for a single
 * application. Both end in Launch, which turns exceptions into false, so the automatic path can
 * post a notice per failure while the requested one hands the result back to its caller.
 */
#include "calls/external_apps/external_application_launcher.h"

#include <exception>
#include <memory>

#include <boost/format.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/text_validators.h"
#include "calls/external_apps/launch_uri.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "platform/platform_utils.h"
#include "ui/live_aid/live_aid_item.h"

namespace mdl {

namespace {

const wchar_t kSettingKey[] = L"/general/external-launch-parameter";

std::wstring Translate(const std::wstring& text) { return wxGetTranslation(text).ToStdWstring(); }

void PostFailureNotice(const std::wstring& text) {
  auto item = std::make_unique<LiveAidItem>(LiveAidItem::MessageType, LiveAidItem::CloseByType);
  item->SetIcon(LiveAidItem::ExclamationIcon);
  item->AddMember(text);
  LiveAidItem::LeaveOwnership(std::move(item), LiveAidItem::LongLifetime, 0);
}

std::wstring FailureText(const std::wstring& description) {
  try {
    return (boost::wformat(Translate(L"Failed to auto launch the application named %1%. Please check the URI")) %
            description)
        .str();
  } catch (const std::exception&) {
    // A translation whose placeholders do not fit the format.
    return Translate(L"Failed to auto launch the application. Please check your URI's");
  }
}

}  // namespace

ExternalApplicationLauncher::ExternalApplicationLauncher(ISettingsManager& settings, ILocalCallManager* calls,
                                                         Desktop desktop)
    : settings_(settings), desktop_(std::move(desktop)) {
  // The lambda is needed because LaunchWithDefaultHandler also takes an optional error argument,
  // and a std::function cannot use default arguments.
  if (!desktop_.open) desktop_.open = [](const std::wstring& uri) { return LaunchWithDefaultHandler(uri); };
  if (!desktop_.notify) desktop_.notify = &PostFailureNotice;
  if (calls != nullptr) {
    // The callback holds a bare this. callCreated_ is declared last and so destroyed first, which
    // ends the subscription before the list and the desktop functions go.
    callCreated_ = calls->ConnectOnChannelAdded(
        [this](const boost::shared_ptr<ILocalCallChannel>& call) { OnCallCreated(call); });
  }
  applications_ = ParseExternalApplications(settings_.GetString(kSettingKey, L""));
}

ExternalApplicationLauncher::~ExternalApplicationLauncher() = default;

void ExternalApplicationLauncher::SaveApplications() {
  SettingsBatch batch(settings_, true);
  // An empty list is stored as the empty text, which loads as an empty list again.
  batch.SetString(kSettingKey, SerializeExternalApplications(applications_));
}

bool ExternalApplicationLauncher::LaunchApplication(const std::wstring& description,
                                                    const boost::shared_ptr<ILocalCallChannel>& call) {
  for (const ExternalApplication& application : applications_) {
    if (application.description != description) continue;
    ExternalCallValues values;
    try {
      if (!call || !ExternalCallValuesOf(*call, values)) return false;
    } catch (const std::exception&) {
      return false;
    }
    // The first match decides: if it fails, a later application of the same description is not
    // tried.
    return Launch(application, values);
  }
  return false;
}

bool ExternalApplicationLauncher::BuildLaunchUri(std::wstring& out, const ExternalApplication& application,
                                                 const std::wstring& callingNumber, const std::wstring& callingName,
                                                 const std::wstring& metaText, const std::wstring& transferredBy) {
  // The qualification is needed, since the bare name would find this member. The braces fill
  // ExternalCallValues by position, number before name; texts of one type can be swapped without a
  // compile error.
  return mdl::BuildLaunchUri(out, application, {callingNumber, callingName, metaText, transferredBy});
}

void ExternalApplicationLauncher::OnCallCreated(const boost::shared_ptr<ILocalCallChannel>& call) {
  // Outgoing calls never launch anything.
  if (!call || !call->IsIncoming()) return;
  ExternalCallValues values;
  bool known = false;
  // An exception while reading the contact leaves known false, so it is handled like a call with
  // no contact.
  try {
    known = ExternalCallValuesOf(*call, values);
  } catch (const std::exception&) {
  }
  if (known) {
    LaunchForIncomingCall(values);
    return;
  }
  // Without a remote party every auto-launch fails, and says so.
  for (const ExternalApplication& application : applications_) {
    if (application.autoLaunch) desktop_.notify(FailureText(application.description));
  }
}

void ExternalApplicationLauncher::LaunchForIncomingCall(const ExternalCallValues& values) {
  for (const ExternalApplication& application : applications_) {
    // The && keeps Launch from running for applications that open only on request, and a failure
    // does not end the loop.
    if (application.autoLaunch && !Launch(application, values)) desktop_.notify(FailureText(application.description));
  }
}

bool ExternalApplicationLauncher::Launch(const ExternalApplication& application, const ExternalCallValues& values) {
  try {
    std::wstring uri;
    if (!mdl::BuildLaunchUri(uri, application, values)) {
      BLOG_WARNING(brisol::log_channel::userinteraction)
          << L"The launch URI of the external application " << application.description << L" can't be built";
      return false;
    }
    return desktop_.open(uri);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::userinteraction) << L"Launching an external application failed: " << e.what();
    return false;
  }
}

bool ExternalCallValuesOf(const ILocalCallChannel& call, ExternalCallValues& values) {
  const boost::shared_ptr<IContact> contact = call.GetContact();
  if (!contact) return false;
  const RemoteId remote = contact->GetRemoteId();
  const std::wstring anonymous = Translate(L"Anonymous");
  // Clears what the caller passed in, so transferredBy stays empty when the contact has no
  // secondary party. Without a contact, values is left as it was.
  values = ExternalCallValues();
  // Both sides of the comparison below are translated: a contact that gives "Anonymous" as its
  // number becomes the same text as anonymous and is cleared, so the word is not sent as a number.
  values.callingNumber = Translate(contact->GetNumberOrAddress());
  if (remote.IsAnonymous() || values.callingNumber == anonymous) values.callingNumber.clear();
  values.callingName = Translate(contact->GetDisplayName());
  if (!values.callingName.empty() && (brisol::IsPhoneNumber(values.callingName) || remote.IsAnonymous())) {
    values.callingName.clear();
  }
  values.metaText = call.GetCallInformation();
  RemoteId transferrer;
  if (contact->GetSecondaryRemoteId(transferrer)) {
    values.transferredBy = transferrer.IsAnonymous() ? anonymous : transferrer.ToString();
  }
  return true;
}

}  // namespace mdl
