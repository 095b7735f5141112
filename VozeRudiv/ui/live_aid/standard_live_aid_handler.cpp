/*
 * Turns events from the account, presence, contact list, message-waiting, call-device and queue
 * services into notices for the user. The constructor builds the lasting notices, subscribes to
 * the services it was given, replays the account's last event and reads the message counts.
 * Account events are the main path: OnUserAccountEvent refreshes the password, network, presence
 * and emergency notices, and the network step gathers its wording in a Texts before it touches a
 * notice. Lasting notices are members that are cleared, refilled and then shown or hidden, while
 * one-off failures and queue logouts are made on the spot and given away through LeaveOwnership.
 * The slots capture this, so the destructor releases the connections explicitly.
 */
#include "ui/live_aid/standard_live_aid_handler.h"

#include <boost/format.hpp>
#include <wx/datetime.h>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/account/sign_out_reason.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/settings/isettings_manager.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_text.h"

namespace gui {

using brisol::log_channel::gui;
using mdl::LiveAidItem;
using mdl::UserAccountEvent;

// The working values of one network-state update.
struct StandardLiveAidHandler::Texts {
  // Goes to networkStateItem_. If it is empty while signInAction is set, the notice consists of
  // the link alone, as after a plain sign-out.
  std::wstring status;
  // Goes to networkDetailItem_, a notice of its own that is hidden when this is empty.
  // DescribeForUser's text takes this place when the account reports a failure.
  std::wstring detail;
  // Seen only behind the "more..." link of the detail notice, so it needs a detail that is not
  // empty to be reachable.
  std::wstring moreInfo;
  // The flags pick the link after the status. They are tested in the order signInAction,
  // keepStatus, installAction, resetPasswordAction, and the first one set wins, so at most one
  // link appears.
  bool signInAction = false;
  // Shows the status with no link at all; set when the configuration server's certificate was
  // refused, where a "Sign in" link is not offered.
  bool keepStatus = false;
  bool installAction = false;
  bool resetPasswordAction = false;
};

// All notices are created before the first connection is made, because the slots dereference them
// without a check. Every service pointer and function may be missing: its block is skipped, or the
// value is taken from the account instead.
StandardLiveAidHandler::StandardLiveAidHandler(StandardLiveAidServices services) : services_(std::move(services)) {
  const auto make = [this](int type, int closeMode) {
    return std::make_unique<LiveAidItem>(services_.manager, type, closeMode);
  };
  emergencyItem_ = make(mdl::ILiveAidItem::StateType, LiveAidItem::CloseByType);
  messagesItem_ = make(mdl::ILiveAidItem::StateType, LiveAidItem::CloseByType);
  networkStateItem_ = make(mdl::ILiveAidItem::StateType, LiveAidItem::CloseByType);
  networkDetailItem_ = make(mdl::ILiveAidItem::StateType, LiveAidItem::CloseByType);
  passwordExpiryItem_ = make(mdl::ILiveAidItem::NormalType, LiveAidItem::AlwaysClosable);
  passwordExpiryItem_->SetIcon(LiveAidItem::ExclamationIcon);
  deviceSelectionItem_ = make(mdl::ILiveAidItem::NormalType, LiveAidItem::AlwaysClosable);
  deviceSelectionItem_->SetIcon(LiveAidItem::ExclamationIcon);
  deviceInfoItem_ = make(mdl::ILiveAidItem::NormalType, LiveAidItem::AlwaysClosable);
  deviceInfoItem_->SetIcon(LiveAidItem::ExclamationIcon);
  untoldCallEndsItem_ = make(mdl::ILiveAidItem::NormalType, LiveAidItem::AlwaysClosable);
  untoldCallEndsItem_->SetIcon(LiveAidItem::ExclamationIcon);
  if (services_.ctiDevices) {
    deviceValidityConnection_ =
        services_.ctiDevices->ConnectOnSelectedDeviceValidity([this](bool valid) { OnCheckCTIDeviceSelectionValidity(valid); });
    deviceFetchConnection_ =
        services_.ctiDevices->ConnectOnDeviceInfoFetchStatus([this](bool ok) { OnDeviceInfoFetchStatus(ok); });
  }
  if (services_.account) {
    accountConnection_ =
        services_.account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) { OnUserAccountEvent(event); });
    // The connection reports only events still to come, so the last one is replayed by hand. It
    // may be null, which OnUserAccountEvent ignores. presenceItem_ does not exist yet at this
    // point, so its part of the handling is skipped in this call.
    OnUserAccountEvent(services_.account->GetLastEvent());
    untoldCallEndsConnection_ =
        services_.account->ConnectOnUntoldCallEnds([this](std::size_t count) { OnUntoldCallEnds(count); });
    // The same catch-up for calls whose end was not told before this handler existed; a count of 0
    // just hides the notice.
    OnUntoldCallEnds(services_.account->GetUntoldCallEnds());
  }
  // A presence manager given directly wins over the account's own. With neither, there is no
  // presence item and no publication notice, which is why presenceItem_ is tested before use
  // elsewhere.
  mdl::presence::IPersonalPresenceManager* presence = services_.personalPresence;
  if (!presence && services_.account) presence = services_.account->GetPersonalPresenceManager();
  if (presence) {
    publicationConnection_ = presence->ConnectOnPublicationTerminated([this](long code) { OnPublicationTerminated(code); });
    // Works on a copy, so services_ keeps what the caller passed. Below, only fields left empty
    // are filled from the account; anything the caller set stays as it is.
    OwnPresenceServices own = services_.ownPresence;
    own.manager = services_.manager;
    own.presence = presence;
    mdl::IUserAccount* account = services_.account;
    // These fallbacks capture the account pointer by value and not this, so the account has to
    // outlive the presence item that holds them.
    if (!own.signedIn) own.signedIn = [account] { return account && account->IsSignedIn(); };
    if (!own.remoteSettings) own.remoteSettings = services_.remoteSettings;
    if (!own.shortcuts && account) own.shortcuts = account->GetShortcutManager();
    if (!own.diversion && account) own.diversion = account->GetDiversionManager();
    if (!own.callRouting && account) own.callRouting = account->GetCallRoutingManager();
    if (!own.diversionMappings && account) own.diversionMappings = account->GetDiversionMappingManager();
    if (!own.callControl && account) own.callControl = account->GetCallControlManager();
    if (!own.callControlEnabled && account && account->GetSettingsManager()) {
      // The setting is read at each call and not once here, so a change made later takes effect.
      // The settings manager is checked only when the function is made, so it must still exist
      // whenever the function runs.
      own.callControlEnabled = [account] {
        return account->GetSettingsManager()->GetBool(L"/general/enable-call-control", false);
      };
    }
    if (!own.serverAddress && account && account->GetSettingsManager()) {
      own.serverAddress = [account] { return account->GetSettingsManager()->GetString(L"/server/address", L""); };
    }
    if (!own.callsTicket && account) {
      // Asks for the ticket at each call instead of keeping one. Without a ticket manager the
      // result is an empty string.
      own.callsTicket = [account] {
        auto* tickets = account->GetUserTicketManager();
        return tickets ? tickets->GetTicket(mdl::TicketCalls) : std::wstring();
      };
    }
    // Comes after all the fallbacks, since own is moved away here.
    presenceItem_ = std::make_unique<PresenceLiveAidItem>(std::move(own));
  }
  // Same rule as for presence: the list given directly is preferred, the account's is the
  // fallback, and with neither the two list failures are not watched.
  contactList_ = services_.contactList;
  if (!contactList_ && services_.account) contactList_ = services_.account->GetContactListManager();
  if (contactList_) {
    presenceListConnection_ =
        contactList_->ConnectOnPresenceListTerminated([this](long code) { OnPresenceListTerminated(code); });
    dialogListConnection_ =
        contactList_->ConnectOnDialogListTerminated([this](long code) { OnDialogListTerminated(code); });
  }
  if (mdl::IMwiManager* mwi = services_.messageWaiting) {
    // Builds a counter around one of the manager's getters, which share the same shape of two out
    // parameters. Only the first number, the new messages, is used: 3 new and 5 old give 3. A
    // negative number becomes 0, because the cast to unsigned would otherwise make it huge.
    const auto count = [mwi](void (mdl::IMwiManager::*get)(std::int32_t&, std::int32_t&) const) {
      return [mwi, get]() -> unsigned {
        std::int32_t fresh = 0, old = 0;
        (mwi->*get)(fresh, old);
        return fresh > 0 ? static_cast<unsigned>(fresh) : 0;
      };
    };
    // Counters supplied by the caller are kept; the manager fills only the missing ones.
    if (!services_.newVoiceMessages) services_.newVoiceMessages = count(&mdl::IMwiManager::GetVoiceMessages);
    if (!services_.newFaxMessages) services_.newFaxMessages = count(&mdl::IMwiManager::GetFaxMessages);
    if (!services_.newMissedCalls) services_.newMissedCalls = count(&mdl::IMwiManager::GetMissedCallsMessages);
    mwiTerminatedConnection_ = mwi->ConnectOnMessagesTerminated([this] { OnMWITerminated(); });
    mwiChangedConnection_ = mwi->ConnectOnMessagesChanged([this] { OnMWIUpdated(); });
  }
  // Runs even without a message-waiting manager, because the counters may have been supplied by
  // the caller. It has to follow the lines that fill them, or the first notice would be built from
  // zeros.
  OnMWIUpdated();
  if (services_.queues) queuesConnection_ = services_.queues->ConnectOnQueuesChanged([this] { OnQueuesChanged(); });
}

// The presence item goes first, then the connections, while the notices that their slots use still
// exist. Left to the implicit member destruction, the order would depend on how the members are
// declared.
StandardLiveAidHandler::~StandardLiveAidHandler() {
  presenceItem_.reset();
  dialogListConnection_.reset();
  presenceListConnection_.reset();
  untoldCallEndsConnection_.reset();
  deviceFetchConnection_.reset();
  deviceValidityConnection_.reset();
  publicationConnection_.reset();
  publicationMoreInfoConnection_.reset();
  queuesConnection_.reset();
  mwiChangedConnection_.reset();
  mwiTerminatedConnection_.reset();
  accountConnection_.reset();
  changePasswordConnection_.reset();
  stateActionConnection_.reset();
  missedConnection_.reset();
  voiceConnection_.reset();
  inboxConnection_.reset();
  moreInfoConnection_.reset();
}

// The hub for account events. The event itself is passed only to the network notice; the others
// need just whether the user is signed in, and any kind other than SignedIn counts as signed out
// for them.
void StandardLiveAidHandler::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  if (!event) return;
  const bool signedIn = event->kind == UserAccountEvent::SignedIn;
  UpdatePasswordExpireWarningInfo(signedIn);
  UpdateNetworkStateLiveAidItem(event);
  if (presenceItem_) {
    presenceItem_->HandleSignedIn(signedIn);
    presenceItem_->Refresh();
  }
  const auto settings = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  // Without settings the warning is passed as disabled, so the notice hides. Without an account
  // the location is "Unknown", the very word UpdateEmergencyWarning compares with.
  UpdateEmergencyWarning(signedIn, settings ? settings->GetEmergencyWarning() : mdl::IRemoteSettings::EmergencyWarning{false, L""},
                         services_.account ? services_.account->GetLocation() : std::wstring(L"Unknown"));
}

// Builds one line from the cause, the detail in brackets and the retry time. A lost connection
// with no host, the detail "timeout" and a retry of 0 gives "The connection to the server was
// lost. (timeout) Retrying now." Problem None returns an empty string at once, even if a detail or
// retry time is set; the caller takes that as nothing to report.
std::wstring StandardLiveAidHandler::DescribeForUser(const mdl::SignInFailure& given) {
  using mdl::SignInProblem;
  // Copied so that a missing host can be replaced with general words; the caller's record stays
  // unchanged.
  mdl::SignInFailure failure = given;
  if (failure.host.empty()) failure.host = NoticeText("the server");
  std::wstring text;
  switch (failure.problem) {
    case SignInProblem::None:
      return L"";
    case SignInProblem::WrongCredentials:
      text = NoticeText("The user name or password was refused.");
      break;
    case SignInProblem::UserDisabled:
      text = NoticeText("Your account is disabled.");
      break;
    case SignInProblem::PasswordExpired:
      text = NoticeText("Your password has expired.");
      break;
    case SignInProblem::ServerUnreachable:
      text = NoticeFormat("Cannot reach %1%.", failure.host);
      break;
    case SignInProblem::CertificateNotTrusted:
      text = NoticeFormat("The certificate of %1% is not trusted.", failure.host);
      break;
    case SignInProblem::ServerError:
      text = NoticeFormat("%1% answered with an error.", failure.host);
      break;
    case SignInProblem::UnusableAnswer:
      text = NoticeFormat("The answer of %1% could not be read.", failure.host);
      break;
    case SignInProblem::ConnectionLost:
      text = NoticeFormat("The connection to %1% was lost.", failure.host);
      break;
  }
  if (!failure.detail.empty()) text += L" (" + failure.detail + L")";
  // Four cases: 0 means now, kNextTryAtSeconds or more gives a clock time, anything between gives
  // the seconds, and a negative value means no retry is planned and adds nothing. The large values
  // must be tested before the general "> 0", which would catch them too.
  if (failure.retryInSeconds == 0) {
    text += L" " + NoticeText("Retrying now.");
  } else if (failure.retryInSeconds >= kNextTryAtSeconds) {
    // A wait of minutes is read best as the time it ends (the notice stays
    // while the user is away); the status line offers to try at once.
    const wxDateTime at = wxDateTime::Now() + wxTimeSpan::Seconds(failure.retryInSeconds);
    text += L" " + NoticeFormat("Next try at %1%.", at.Format(L"%H:%M").ToStdWstring());
  } else if (failure.retryInSeconds > 0) {
    text += L" " + NoticeFormat("Retrying in %1% s.", failure.retryInSeconds);
  }
  return text;
}

// Empty when there are no remote settings or they name no version.
std::wstring StandardLiveAidHandler::RequiredVersion() const {
  const auto settings = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return settings ? settings->GetRequiredVersion() : std::wstring();
}

namespace {

// Certificate problems (X509_V_ERR_...) that say only that nobody we trust
// vouches for the server, not that its certificate is wrong: no issuer
// known (2, 20, 21) or self-signed (18, 19); -1 when the transfer named none.
bool IsUnknownIssuer(std::int32_t problem) {
  return problem < 0 || problem == 2 || problem == 18 || problem == 19 || problem == 20 || problem == 21;
}

// Tells a filled-in record from a blank one. A record with none of these flags is treated as if
// there were no record, and the account's failure category is used instead.
bool HasKind(const mdl::ConfigurationFetchError& error) {
  return error.transportFailed || error.invalidFile || error.httpFailed || error.invalidConfiguration;
}

}  // namespace

// Fills in the detail and the flags; the status is set by the caller. A transport failure is
// looked at first and ends the method in every branch, since without a transfer there is no file
// or HTTP status to judge. After that the first matching flag wins: invalid file, HTTP failure,
// invalid configuration.
void StandardLiveAidHandler::DescribeFetchError(const mdl::ConfigurationFetchError& error, Texts& texts) {
  if (error.transportFailed) {
    switch (error.transportErrorCode) {
      case 60:  // CURLE_PEER_FAILED_VERIFICATION, also every refused certificate of today's libcurl
        // The certificate problem decides the wording. With 20 the issuer is unknown, so the
        // server could not be verified; with 10, which is not in the list, the certificate itself
        // is called invalid.
        texts.detail = IsUnknownIssuer(error.certificateProblem)
                           ? NoticeText("Security alert: Unable to verify configuration server")
                           : NoticeText("Security alert: Invalid configuration server certificate");
        texts.keepStatus = true;
        return;
      case 7:  // CURLE_COULDNT_CONNECT
        texts.detail = NoticeText("Can't connect to configuration server");
        texts.signInAction = true;
        return;
      case 51:  // the certificate refusal of libcurl before 7.62
        texts.detail = NoticeText("Security alert: Invalid configuration server certificate");
        texts.keepStatus = true;
        return;
      case 28:  // CURLE_OPERATION_TIMEDOUT
        // Sets neither a link nor keepStatus. The status notice still appears, because the caller
        // has already set "Not signed in".
        texts.detail = NoticeText("The configuration server is not responding");
        return;
      default:
        texts.detail = NoticeText("Failed to contact the configuration server");
        // libcurl's own words, untranslated: what support looks up.
        texts.moreInfo = L"CURL error code: " + error.transportErrorText + L"(" +
                         std::to_wstring(error.transportErrorCode) + L")";
        texts.signInAction = true;
        return;
    }
  }
  if (error.invalidFile) {
    texts.detail = NoticeText("Invalid configuration file obtained from server");
  } else if (error.httpFailed) {
    // These three answers are all told as wrong credentials, and the number is not shown. Any
    // other, such as 500, gives the general text, with the number behind "more...".
    if (error.httpStatus == 401 || error.httpStatus == 403 || error.httpStatus == 404) {
      texts.detail = NoticeText("The sign in failed due to invalid credentials");
    } else {
      texts.detail = NoticeText("Failed to contact the configuration server");
      texts.moreInfo = NoticeFormat("Received an http error message: %1%", error.httpStatus);
    }
    // Applies to both HTTP cases: the user can correct the credentials or simply try again.
    texts.signInAction = true;
  } else if (error.invalidConfiguration) {
    texts.detail = NoticeText("The server returned an invalid configuration. The server address may be incorrect.");
  }
}

// Chooses between two sources: the record of the fetch, which is more exact, and the account's
// failure category. If there is neither, texts stays empty and both network notices hide.
void StandardLiveAidHandler::UpdateLiveAidItemConfigFailed(const mdl::UserAccountEventInfo* info, Texts& texts) const {
  if (!info) return;
  const bool recorded = info->fetchError && HasKind(*info->fetchError);
  if (!recorded && info->failure.problem == mdl::SignInProblem::None) return;
  using mdl::SignInProblem;
  texts.status = NoticeText("Not signed in");
  if (recorded) {
    DescribeFetchError(*info->fetchError, texts);
    BLOG_DEBUG(gui) << L"status1=" << texts.status << L" status2=" << texts.detail << L" information=" << texts.moreInfo;
    return;
  }
  // No record of the fetch's own: told by the account's category.
  switch (info->failure.problem) {
    case SignInProblem::CertificateNotTrusted:
      // The category does not say what was wrong with the certificate, so the milder wording is
      // used, the one that DescribeFetchError gives for an unknown issuer.
      texts.detail = NoticeText("Security alert: Unable to verify configuration server");
      texts.keepStatus = true;
      break;
    case SignInProblem::ServerUnreachable:
      texts.detail = NoticeText("Can't connect to configuration server");
      texts.signInAction = true;
      break;
    case SignInProblem::UnusableAnswer:
      texts.detail = NoticeText("The server returned an invalid configuration. The server address may be incorrect.");
      break;
    case SignInProblem::WrongCredentials:
      texts.detail = NoticeText("The sign in failed due to invalid credentials");
      texts.signInAction = true;
      break;
    // Takes the remaining categories: disabled user, expired password, server error and lost
    // connection. None cannot arrive here, as it returned above when no record was found.
    default:
      texts.detail = NoticeText("Failed to contact the configuration server");
      // A status of 0 or less is no HTTP answer, so no "more..." text is made from it.
      if (info->statusCode > 0) texts.moreInfo = NoticeFormat("Received an http error message: %1%", info->statusCode);
      texts.signInAction = true;
      break;
  }
  BLOG_DEBUG(gui) << L"status1=" << texts.status << L" status2=" << texts.detail << L" information=" << texts.moreInfo;
}

// Works in three steps: the event kind sets the general wording, the account's own failure text
// then takes over the detail line, and last the two notices are rebuilt or hidden. The event must
// not be null, which OnUserAccountEvent checks, but its info may be, so each use of it is guarded.
void StandardLiveAidHandler::UpdateNetworkStateLiveAidItem(const mdl::UserAccountEventPtr& event) {
  Texts texts;
  const mdl::UserAccountEventInfo* info = event->info.get();
  switch (event->kind) {
    case UserAccountEvent::SigningIn:
      texts.status = NoticeText("Signing in...");
      break;
    case UserAccountEvent::SignInFailed:
      if (info && info->registrationFailure == 1) {
        texts.status = NoticeText("Your account is disabled.");
        texts.signInAction = true;
      } else if (info && info->registrationFailure == 2) {
        texts.status = NoticeText("Your password has expired.");
        texts.resetPasswordAction = true;
      } else {
        // A registrar away or in trouble that the account tries again by
        // itself: the sign-in has not failed for good, and the user need not
        // act. A refusal of the user's credentials stays a failure.
        const mdl::SignInProblem problem = info ? info->failure.problem : mdl::SignInProblem::None;
        // A negative retry time means that the account will not try again. A server error with a
        // retry of 0 reads "Connecting, please wait ...", the same error with -1 reads "Sign in
        // failed".
        const bool retrying = info && info->failure.retryInSeconds >= 0 &&
                              (problem == mdl::SignInProblem::ServerUnreachable ||
                               problem == mdl::SignInProblem::ConnectionLost || problem == mdl::SignInProblem::ServerError);
        texts.status = NoticeText(retrying ? "Connecting, please wait ..." : "Sign in failed");
        // Both the code and the exact phrase must match; any other 403 is an ordinary registration
        // error. No sign-in link is offered here, because the same program version would be
        // refused again.
        if (info && info->statusCode == 403 && info->reasonPhrase == L"Bad user agent version") {
          texts.detail = NoticeFormat("Please install version %1%.", RequiredVersion());
        } else {
          // The configuration came: it is the registrar that failed. An
          // answer the SIP stack made itself (nobody took the connection,
          // or its certificate was refused) is no answer of the registrar's.
          texts.detail = NoticeText("Failed to register with the telephony server");
          // For these two causes the status code is left out even if there is one, so that a
          // locally made answer is not quoted as the registrar's.
          if (problem == mdl::SignInProblem::ServerUnreachable || problem == mdl::SignInProblem::CertificateNotTrusted) {
            texts.moreInfo = NoticeText("The registrar did not answer.");
          } else if (info) {
            texts.moreInfo = NoticeFormat("The registrar returned an error: %1% %2%", info->statusCode, info->reasonPhrase);
          }
          texts.signInAction = true;
        }
      }
      break;
    case UserAccountEvent::SigningOut:
      // A registration lost once too often may wait minutes before it signs
      // in again: the user may sign in at once.
      if (info && info->failure.retryInSeconds >= kNextTryAtSeconds) texts.signInAction = true;
      switch (info ? info->signOutReason : -1) {
        case mdl::SignOutConnectionRefresh:
          texts.status = NoticeText("Refreshing connection");
          break;
        case mdl::SignOutPasswordExpired:
          texts.status = NoticeText("Your password has expired.");
          break;
        case mdl::SignOutUserDisabled:
          texts.status = NoticeText("Your account is disabled.");
          break;
        case 5:
          texts.status = NoticeText("Connecting, please wait ...");
          break;
        default:
          texts.status = NoticeText("Network disconnected");
          break;
      }
      break;
    case UserAccountEvent::SignedOut:
      // Without info, or with a reason not named here, the status stays empty and the notice is
      // only the "Sign in" link.
      if (!info) {
        texts.signInAction = true;
      } else if (info->signOutReason == 0) {
        texts.status = NoticeFormat("Please install version %1%.", RequiredVersion());
        texts.installAction = true;
      } else if (info->signOutReason == mdl::SignOutPasswordExpired) {
        texts.status = NoticeText("Your password has expired.");
        texts.resetPasswordAction = true;
      } else if (info->signOutReason == mdl::SignOutUserDisabled) {
        texts.status = NoticeText("Your account is disabled.");
        texts.signInAction = true;
      } else {
        texts.signInAction = true;
      }
      break;
    case UserAccountEvent::GettingConfiguration:
      texts.status = NoticeText("Connecting...");
      break;
    case UserAccountEvent::ConfigurationFailed:
      UpdateLiveAidItemConfigFailed(info, texts);
      break;
    case UserAccountEvent::ConfigurationReceived:
      texts.status = NoticeText("Configured");
      break;
    case UserAccountEvent::NetworkStateUnknown:
      texts.status = NoticeText("Network disconnected");
      break;
    case UserAccountEvent::NetworkDisconnected:
      texts.status = NoticeText("Invalid server name");
      break;
    case UserAccountEvent::NetworkConnectionFailed:
      texts.status = NoticeText("Searching for network connection...");
      break;
    // SignedIn ends here with everything empty, which hides both the status and the detail notice.
    default:
      break;
  }
  // The account's own words on what failed, where, and when it tries again
  // are the detail line; the general detail moves behind "more...", after
  // the server's answer.
  if (info && event->kind != UserAccountEvent::SignedIn) {
    const std::wstring failure = DescribeForUser(info->failure);
    if (!failure.empty()) {
      // Nothing is lost when the detail is replaced. For an unreachable registrar, "more..." then
      // shows "The registrar did not answer." and, on the next line, "Failed to register with the
      // telephony server", while the detail line names the host and the next try.
      if (!texts.detail.empty()) texts.moreInfo = texts.moreInfo.empty() ? texts.detail : texts.moreInfo + L"\n" + texts.detail;
      texts.detail = failure;
    }
  }

  if (texts.status.empty() && !texts.signInAction && !texts.keepStatus) {
    networkStateItem_->Hide();
  } else {
    networkStateItem_->ClearMembers();
    networkStateItem_->AddMember(texts.status.empty() ? texts.status : texts.status + L" ");
    // The link from the previous state has gone with the cleared members, so its slot is dropped
    // before a new one may take its place. If the new state has no link, the connection stays
    // empty.
    if (stateActionConnection_) stateActionConnection_->disconnect();
    stateActionConnection_.reset();
    if (texts.signInAction) {
      // The account tries again by itself, but not for minutes: "Try now".
      const bool waiting = info && info->failure.retryInSeconds >= kNextTryAtSeconds;
      auto& member = networkStateItem_->AddMember(NoticeText(waiting ? "Try now" : "Sign in"));
      member.SetToolTip(NoticeText(waiting ? "Sign in now instead of waiting" : "Sign in"));
      stateActionConnection_ = member.ConnectOnClicked(
          [this] {
            if (services_.account) services_.account->SignIn();
          },
          true);
    } else if (texts.keepStatus) {
    } else if (texts.installAction) {
      auto& member = networkStateItem_->AddMember(NoticeText("Start installation."));
      member.SetToolTip(NoticeText("Click to start installation of required version"));
      stateActionConnection_ = member.ConnectOnClicked([this] { OnStartInstallationClicked(); });
    } else if (texts.resetPasswordAction) {
      auto& member = networkStateItem_->AddMember(NoticeText("Click to reset"));
      member.SetToolTip(NoticeText("Reset your password"));
      stateActionConnection_ = member.ConnectOnClicked([this] { OnResetPasswordButtonClick(); }, true);
    }
    networkStateItem_->Show();
  }

  // Decided separately from the status notice, so either one can be visible without the other.
  if (texts.detail.empty()) {
    networkDetailItem_->Hide();
  } else {
    networkDetailItem_->ClearMembers();
    networkDetailItem_->AddMember(texts.detail + L" ");
    networkDetailItem_->SetIcon(LiveAidItem::ExclamationIcon);
    if (!texts.moreInfo.empty()) AddMoreLink(*networkDetailItem_, texts.moreInfo, moreInfoConnection_);
    networkDetailItem_->UpdateTimeStamp();
    networkDetailItem_->Show();
  }
  if (!texts.status.empty() || !texts.detail.empty()) {
    BLOG_DEBUG(gui) << L"Network state notice: " << texts.status << L" / " << texts.detail;
  }
}

// The connection passed in defines the kind: links made with the same variable replace one
// another. The detail, line-state and contact-list notices share moreInfoConnection_, while
// publication failures have their own.
void StandardLiveAidHandler::AddMoreLink(LiveAidItem& item, const std::wstring& detail,
                                         mdl::ILiveAidItemMember::ClickedSignal::Connection& connection) {
  auto& more = item.AddMember(NoticeText("more..."));
  // Only the newest "more..." link of its kind answers.
  if (connection) connection->disconnect();
  // The link's slot lives in the notice's own member: the notice is there
  // whenever it runs.
  connection = more.ConnectOnClicked([this, notice = &item, detail] {
    BLOG_DEBUG(gui) << L"Live aid more info shown: " << detail;
    if (services_.showDetail) {
      // A showDetail service, if set, is used in place of the manager's own window. The manager is
      // held weakly; if it no longer exists, the click is only logged.
      notice->TieDetail(services_.showDetail(detail));
    } else if (auto manager = std::dynamic_pointer_cast<mdl::LiveAidManager>(services_.manager.lock())) {
      notice->TieDetail(manager->ShowMoreInfo(detail));
    }
  });
}

// Reports a failed presence publication. Codes of 0 or below make no notice here, unlike in the
// two list handlers, which show them as "no notify".
void StandardLiveAidHandler::OnPublicationTerminated(long code) {
  BLOG_DEBUG(gui) << L"Handling OnPublicationTerminated, responseCode=" << code;
  // A 412 says only that the server no longer knows the publication's tag
  // (it was restarted, say): the publication is made anew at once, and the
  // user's presence never stopped reaching it.
  if (code <= 0 || code == 412) return;
  auto item = std::make_unique<LiveAidItem>(services_.manager, mdl::ILiveAidItem::MessageType, LiveAidItem::CloseByType);
  item->SetIcon(LiveAidItem::ExclamationIcon);
  item->AddMember(NoticeText("An error occurred when contacting the server") + L" ");
  AddMoreLink(*item, NoticeFormat("Publish: The request failed: %1%", code), publicationMoreInfoConnection_);
  // Has to be the last step: the link above is added through a reference to the item, and here the
  // item is given away. This handler keeps no pointer to it.
  LiveAidItem::LeaveOwnership(std::move(item), LiveAidItem::ShortLifetime);
}

void StandardLiveAidHandler::OnDialogListTerminated(long code) {
  BLOG_DEBUG(gui) << L"Handling OnDialogListTerminated, responseCode=" << code;
  // The contact list subscribes to it again by itself, on growing steps.
  auto item = std::make_unique<LiveAidItem>(services_.manager, mdl::ILiveAidItem::MessageType, LiveAidItem::CloseByType);
  item->SetIcon(LiveAidItem::ExclamationIcon);
  item->AddMember(NoticeText("Failed to read incall information. Retrying...") + L" ");
  // A positive code is quoted, so 503 gives "Line state: The request failed: 503". With 0 or less
  // there was no response code to quote, and "no notify" stands in its place.
  const std::wstring detail = code > 0 ? NoticeFormat("Line state: The request failed: %1%", code)
                                       : NoticeFormat("Line state: The request failed: %1%", NoticeText("no notify"));
  AddMoreLink(*item, detail, moreInfoConnection_);
  LiveAidItem::LeaveOwnership(std::move(item), LiveAidItem::ShortLifetime);
}

void StandardLiveAidHandler::OnPresenceListTerminated(long code) {
  BLOG_DEBUG(gui) << L"Handling OnPresenceListTerminated, responseCode=" << code;
  // Whatever the code, the list is subscribed again by itself while the
  // user stays signed in: this notice is all the user sees of it.
  auto item = std::make_unique<LiveAidItem>(services_.manager, mdl::ILiveAidItem::MessageType, LiveAidItem::CloseByType);
  item->SetIcon(LiveAidItem::ExclamationIcon);
  item->AddMember(NoticeText("Failed to read your contact list. Retrying...") + L" ");
  const std::wstring detail = code > 0 ? NoticeFormat("PresenceList Subscription failed: %1%", code)
                                       : NoticeFormat("PresenceList Subscription failed: %1%", NoticeText("no notify"));
  AddMoreLink(*item, detail, moreInfoConnection_);
  LiveAidItem::LeaveOwnership(std::move(item), LiveAidItem::ShortLifetime);
}

void StandardLiveAidHandler::OnStartInstallationClicked() {
  // Hidden at once, before the upgrade starts, so the link cannot be clicked a second time.
  networkStateItem_->Hide();
  if (services_.startUpgrade) services_.startUpgrade();
}

void StandardLiveAidHandler::OnResetPasswordButtonClick() {
  BLOG_DEBUG(gui) << L"Reset Password";
  // The page opens only if both the browser and the address service are set. The sign-out below
  // does not depend on that.
  if (services_.openInBrowser && services_.serverAddress) services_.openInBrowser(services_.serverAddress() + L"/forgot-pwd");
  if (services_.signOut) services_.signOut();
}

// Called for every account event, so the notice is rebuilt each time and hides as soon as the user
// is no longer signed in. IsPasswordWarningToBeShown also fills in expiry, which is why it is
// tested last, after the settings are known to exist.
void StandardLiveAidHandler::UpdatePasswordExpireWarningInfo(bool signedIn) {
  BLOG_DEBUG(gui) << L"Handling UpdatePasswordExpireWarningInfo";
  passwordExpiryItem_->ClearMembers();
  const auto settings = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  std::wstring expiry;
  if (!signedIn || !settings || !settings->IsPasswordWarningToBeShown(expiry)) {
    passwordExpiryItem_->Hide();
    return;
  }
  wxDateTime date;
  wxString::const_iterator end;
  const wxString text(expiry);
  // Where the parser stopped is not looked at, so text after the date does no harm.
  if (date.ParseDate(text, &end)) {
    // The date is taken as UTC and converted to local time, which can change the day. "10 May" is
    // midnight UTC, at UTC-5 that is 19:00 on 9 May, and so 9 May is shown.
    const wxDateTime local = date.FromTimezone(wxDateTime::GMT0);
    passwordExpiryItem_->AddMember(NoticeText("Your password will expire on ") + local.Format("%x").ToStdWstring() + L". ");
  } else {
    // An unreadable date still leads to a warning, only without a day; the raw text goes to the
    // log.
    BLOG_DEBUG(gui) << L"Password expiry date not understood: " << expiry;
    passwordExpiryItem_->AddMember(NoticeText("Your password will expire soon.") + L" ");
  }
  auto& change = passwordExpiryItem_->AddMember(NoticeText("Click to change your password"));
  change.SetToolTip(NoticeText("Change your password"));
  if (changePasswordConnection_) changePasswordConnection_->disconnect();
  changePasswordConnection_ = change.ConnectOnClicked([this] {
    if (services_.showUserProfile) services_.showUserProfile();
  });
  passwordExpiryItem_->Show();
}

// The configured text has priority and is shown wherever the user is. Without one, the standard
// warning appears only for the location "Unknown"; a known location with no text hides the notice.
void StandardLiveAidHandler::UpdateEmergencyWarning(bool signedIn, const mdl::IRemoteSettings::EmergencyWarning& setting,
                                                    const std::wstring& location) {
  emergencyItem_->ClearMembers();
  if (!signedIn || !setting.enabled) {
    emergencyItem_->Hide();
    return;
  }
  if (!setting.text.empty()) {
    emergencyItem_->AddMember(setting.text);
  } else if (location == L"Unknown") {
    emergencyItem_->AddMember(NoticeText("Do not use for emergency calls!"));
  } else {
    emergencyItem_->Hide();
    return;
  }
  emergencyItem_->SetIcon(LiveAidItem::ExclamationIcon);
  emergencyItem_->Show();
}

void StandardLiveAidHandler::OnCheckCTIDeviceSelectionValidity(bool valid) {
  BLOG_DEBUG(gui) << L"OnCheckCTIDeviceSelectionValidity";
  UpdateDeviceNotice(*deviceSelectionItem_, valid,
                     "The previously device selected for call management, is not available now. "
                     "Please select another one.");
}

void StandardLiveAidHandler::OnDeviceInfoFetchStatus(bool ok) {
  BLOG_DEBUG(gui) << L"OnDeviceInfoFetchStatus";
  UpdateDeviceNotice(*deviceInfoItem_, ok, "Failed to fetch information about available devices for call management.");
}

// The count is the current total, not an addition, so each call replaces the notice. 1 gives the
// singular sentence, 3 gives "3 calls were ended here ...", and 0 removes it.
void StandardLiveAidHandler::OnUntoldCallEnds(std::size_t count) {
  untoldCallEndsItem_->ClearMembers();
  if (count == 0) {
    untoldCallEndsItem_->Hide();
    return;
  }
  // The row of the call is gone (the call is over here); this is the one
  // place that says the other side may not know yet. Its hang-up is not
  // sent over a connection the program refused.
  untoldCallEndsItem_->AddMember(
      count == 1 ? NoticeText("The call was ended here, but the other party may still be connected until the "
                              "connection to the server works and is trusted again.")
                 : NoticeFormat("%1% calls were ended here, but the other parties may still be connected until the "
                                "connection to the server works and is trusted again.",
                                count));
  untoldCallEndsItem_->Show();
}

// Shared by the two device notices. It shows the text only while the user is signed in and
// something is wrong. A problem reported while signed out is not remembered, so it appears only if
// it is reported again after the sign-in.
void StandardLiveAidHandler::UpdateDeviceNotice(LiveAidItem& item, bool fine, const char* text) {
  item.ClearMembers();
  if (!services_.account || !services_.account->IsSignedIn() || fine) {
    item.Hide();
    return;
  }
  item.AddMember(NoticeText(text));
  item.Show();
}

void StandardLiveAidHandler::OnMWIUpdated() {
  // Once for every message-summary NOTIFY.
  BLOG_DEBUG_PER_MESSAGE(gui) << L"Handle MWI Updated";
  UpdateMessagesLiveAidItem();
}

// Hides the notice without asking for the counts, which are no longer kept up to date once the
// subscription has ended. The next update builds it anew.
void StandardLiveAidHandler::OnMWITerminated() {
  BLOG_DEBUG(gui) << L"Handle MWI Terminated";
  messagesItem_->ClearMembers();
  messagesItem_->Hide();
}

// Rebuilds the notice from the current counts. Which parts appear depends on the view and on the
// server's features, so counts above 0 may still leave nothing to show.
void StandardLiveAidHandler::UpdateMessagesLiveAidItem() {
  const unsigned voice = services_.newVoiceMessages ? services_.newVoiceMessages() : 0;
  const unsigned fax = services_.newFaxMessages ? services_.newFaxMessages() : 0;
  const unsigned missed = services_.newMissedCalls ? services_.newMissedCalls() : 0;
  messagesItem_->ClearMembers();
  if (voice == 0 && fax == 0 && missed == 0) {
    messagesItem_->Hide();
    return;
  }
  const bool acd = services_.viewName && services_.viewName() == L"ACD";
  const bool logApi2 = services_.logApi2 && services_.logApi2();
  const auto settings = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  const bool unifiedMessaging = settings && !settings->GetUnifiedMessagingUrl().empty();
  // Drops the slot of the previous link of this kind before keeping the new one. Each link has its
  // own connection, so renewing one leaves the others alone.
  const auto replace = [](mdl::ILiveAidItemMember::ClickedSignal::Connection& kept,
                          mdl::ILiveAidItemMember::ClickedSignal::Connection fresh) {
    if (kept) kept->disconnect();
    kept = std::move(fresh);
  };
  if (missed != 0 && acd) {
    auto& member = messagesItem_->AddMember(missed < 2 ? NoticeText("1 missed call") : NoticeFormat("%1% missed calls", missed));
    replace(missedConnection_, member.ConnectOnClicked([this] {
      if (services_.showMissedCalls) services_.showMissedCalls();
    }));
  }
  // New voice messages are listed only in the ACD view, and only if the server offers the log API
  // or a unified messaging address. With 2 missed calls and 1 voice message in another view,
  // neither is mentioned.
  if ((logApi2 || unifiedMessaging) && acd && voice != 0) {
    auto& member = messagesItem_->AddMember(voice == 1 ? NoticeText("1 voice message") : NoticeFormat("%1% voice messages", voice));
    replace(voiceConnection_, member.ConnectOnClicked([this] {
      if (services_.goToVoicemail) services_.goToVoicemail();
    }));
  }
  if (fax != 0) messagesItem_->AddMember(fax > 1 ? NoticeFormat("%1% new messages", fax) : NoticeText("1 new message"));
  // With the log API the inbox link needs a new fax. Without it the link needs only a unified
  // messaging address, and any count above 0 will do, as the early return has ruled out all zeros.
  if (logApi2 ? fax > 0 : unifiedMessaging) {
    auto& member = messagesItem_->AddMember(NoticeText("Inbox"));
    member.SetToolTip(NoticeText("Goto My Inbox"));
    replace(inboxConnection_, member.ConnectOnClicked([this] {
      if (services_.goToInbox) services_.goToInbox();
    }));
  }
  // Nothing to say in this view (the counts are all 0, or only the queue
  // agent's view shows them): no empty notice the user cannot close.
  if (messagesItem_->GetMembers().empty()) {
    messagesItem_->Hide();
    return;
  }
  messagesItem_->Show();
}

// Tells the user once for each logout by inactivity. The first time queue A is seen inactive it
// gets a notice; further changes while it stays so are silent. Once A is active again it leaves
// the set, and the next logout is told anew.
void StandardLiveAidHandler::OnQueuesChanged() {
  BLOG_DEBUG(gui) << L"Handle Queues changed";
  if (!services_.queues) return;
  std::set<std::wstring> loggedOut;
  for (const mdl::QueueInfo& queue : services_.queues->GetQueues()) {
    // Queues that are inactive for another reason are passed over and not remembered.
    if (queue.active || queue.reason != L"inactive") continue;
    // Added before the test for an earlier notice, so that a queue already told about stays in the
    // new set. Otherwise it would be announced again at every second change.
    loggedOut.insert(queue.id);
    if (loggedOutQueues_.count(queue.id)) continue;
    auto notice = std::make_unique<LiveAidItem>(services_.manager, mdl::ILiveAidItem::MessageType,
                                                LiveAidItem::CloseByType);
    notice->AddMember(NoticeFormat("You were logged out from queue %1% due to inactivity", queue.description));
    LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::LongLifetime);
  }
  // Replaces the old set instead of adding to it, which is how queues that are active again or no
  // longer listed are forgotten.
  loggedOutQueues_ = std::move(loggedOut);
}

}  // namespace gui
