// The states around the download: device activation before it, the REST
// tickets and the phone labels after it.
#include <boost/bind/bind.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/sign_in_failure.h"
#include "engine/activation/activation_data.h"
#include "engine/iengine.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/remote_settings/remote_settings_fsm.h"
#include "engine/remote_settings/remote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"

namespace mdl {
namespace rsmfsm {

namespace {

const wchar_t kDeviceType[] = L"VOZERUDIV";

// Sign-in no longer waits for the labels: whatever came is the label
// manager's business.
void OnFetchPhoneLabelsDone(long, const labels::PhoneLabels&) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"OnFetchPhoneLabelsDone: Done fetching";
}

}  // namespace

StateGetActivationCode::StateGetActivationCode(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateGetActivationCode") {
  if (const auto* handOff = dynamic_cast<const EvGetActivationCode*>(triggering_event())) {
    request_ = handOff->request;
  }
  post_event(EvEntry<StateGetActivationCode>());
}

StateGetActivationCode::~StateGetActivationCode() { statusConnection_.reset(); }

sc::result StateGetActivationCode::react(const EvEntry<StateGetActivationCode>&) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"Send request for activation code";
  const boost::shared_ptr<IDeviceActivationManager> activation =
      manager_.GetAccount().GetEngine()->GetDeviceActivationManager();
  if (!activation) {
    BLOG_ERROR(brisol::log_channel::remotesettingsmanager) << L"StateGetActivationCode: no device activation";
    return transit<StateGetConfigFailed>();
  }
  statusConnection_ = activation->ConnectActivationStatus(
      boost::bind(&StateGetActivationCode::OnSendActivationCodeDone, this, boost::placeholders::_1,
                  boost::placeholders::_2, boost::placeholders::_3, boost::placeholders::_4));
  const ISettingsManager& settings = outermost_context().settings;
  activation->Activate(settings.GetString(L"/server/address", std::wstring()), request_.userName,
                       settings.GetString(L"/server/instance", std::wstring()), kDeviceType, request_.password, true);
  return discard_event();
}

void StateGetActivationCode::OnSendActivationCodeDone(IDeviceActivationManager& activation,
                                                      IDeviceActivationManager::Status status, long responseCode,
                                                      long curlCode) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"Received new status for Activation Code request. response: " << responseCode << L" curlcode: "
      << curlCode;
  if (status != IDeviceActivationManager::Completed) {
    return;
  }
  RemoteSettingsManagerFsm& machine = outermost_context();
  const ActivationData record = activation.HasActivationData() ? activation.GetActivationData() : ActivationData();
  // Without a ticket the stored passwords must stay: nothing else would
  // sign the user in again.
  if (!IsSuccess(responseCode) || record.ticket.empty()) {
    EvGetActivationCodeFailed failed;
    failed.curlCode = curlCode;
    failed.responseCode = responseCode;
    machine.Dispatch(failed);
    return;
  }
  // Written once the reaction is over, as one change.
  SettingsBatch batch(machine.settings, true);
  batch.SetString(L"/server/device-activation-info", SerializeActivationData(record));
  batch.SetString(L"/server/user-pwd", L"");
  batch.SetString(L"/activationdlg/server/user-pwd", L"");
  url_builder url(request_.url);
  url.add_parameter(L"t", brisol::UrlEscape(record.ticket, true));
  EvGetConfig request;
  request.url = url.str();
  request.httpManager = request_.httpManager;
  request.force = request_.force;
  machine.Dispatch(request);
}

StateGetTickets::StateGetTickets(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateGetTickets") {
  post_event(EvEntry<StateGetTickets>());
}

StateGetTickets::~StateGetTickets() { ticketsConnection_.reset(); }

sc::result StateGetTickets::react(const EvEntry<StateGetTickets>&) {
  RemoteSettingsManagerFsm& machine = outermost_context();
  const RemoteSettings& document = *machine.document;
  ticketsConnection_ = machine.ticketManager.ConnectTicketsFetched(
      boost::bind(&StateGetTickets::OnGetTicketsDone, this, boost::placeholders::_1, boost::placeholders::_2));
  machine.ticketManager.SetAccountInfo(document.GetUserId(std::wstring()), document.GetDomain(std::wstring()),
                                       document.GetTicketApiUrl());
  machine.ticketManager.FetchTickets();
  return discard_event();
}

void StateGetTickets::OnGetTicketsDone(long result, long curlCode) {
  ticketsConnection_.reset();
  EvGetTicketsDone done;
  done.result = result;
  done.curlCode = curlCode;
  outermost_context().Dispatch(done);
}

sc::result StateGetTickets::react(const EvGetTicketsDone& done) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"StateGetTickets::react(EvGetTicketsDone)";
  if (IsSuccess(done.result)) {
    return transit<StateGetNonCriticals>();
  }
  const SignInFailure failure = SignInFailureOfTransfer(std::wstring(), done.curlCode, done.result);
  BLOG_WARNING(brisol::log_channel::remotesettingsmanager)
      << L"StateGetTickets: the tickets were not fetched: " << DescribeSignInProblem(failure);
  manager_.ReportTicketsFailure(done.result, done.curlCode);
  return transit<StateGetTicketsFailed>();
}

StateGetTicketsFailed::StateGetTicketsFailed(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateGetTicketsFailed") {}

StateGetNonCriticals::StateGetNonCriticals(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateGetNonCriticals") {
  post_event(EvEntry<StateGetNonCriticals>());
}

StateGetNonCriticals::~StateGetNonCriticals() { phoneLabels_.reset(); }

sc::result StateGetNonCriticals::react(const EvEntry<StateGetNonCriticals>&) {
  RemoteSettingsManagerFsm& machine = outermost_context();
  manager_.GetConfigStateFetchCompleted(machine.cacheEntry, machine.documentXml, machine.document, machine.fromCache);
  phoneLabels_ = machine.phoneLabelManager.FetchLabels(machine.document->GetLanguage(), &OnFetchPhoneLabelsDone);
  return discard_event();
}

}  // namespace rsmfsm
}  // namespace mdl
