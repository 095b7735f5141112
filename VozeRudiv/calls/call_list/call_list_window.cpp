#include "calls/call_list/call_list_window.h"

#include <algorithm>
#include <set>

#include <boost/make_shared.hpp>
#include <wx/translation.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "calls/call_list/call_rows.h"
#include "calls/call_list/caller_lookup.h"
#include "calls/cti_conference_row/cti_conf_call_list_item.h"
#include "calls/monitored_call_row/monitored_call_list_item.h"
#include "calls/remote_call_row/remote_call_list_item.h"
#include "engine/account/iuser_account.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/contact/icontact.h"
#include "engine/cti/iadhoc_cti_conf_channel.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/same_call.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/imain_view.h"

namespace gui {

namespace {

// The conference the list was given, held without owning it: the account
// keeps it for the list's whole life.
boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> Unowned(mdl::adhocconf::IAdHocConfChannel* conference) {
  return boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>(conference, [](mdl::adhocconf::IAdHocConfChannel*) {});
}

}  // namespace

void UseServerFeatures(CallListServices& services, mdl::IUserAccount* account) {
  if (account == nullptr) return;
  const auto feature = [account](bool (mdl::IRemoteSettings::*flag)() const) {
    return [account, flag] {
      const auto remote = account->GetRemoteSettings();
      return remote && ((*remote).*flag)();
    };
  };
  services.ctiv5 = feature(&mdl::IRemoteSettings::IsCtiv5Enabled);
  services.b2buaMode = feature(&mdl::IRemoteSettings::IsB2buaModeEnabled);
}

CallListWindow::CallListWindow(IMainView* mainView, CallListServices services, wxWindow* parent, wxWindowID id,
                               const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : PlainListWindow(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL, name),
      mainView_(mainView),
      services_(std::move(services)),
      timers_(services_.timers != nullptr ? *services_.timers : mdl::GlibTimerSource()) {
  SetBackgroundColour(*wxWHITE);
  if (mainView_ != nullptr) {
    viewConnections_.emplace_back(mainView_->ConnectOnMenuAttendantOperation(
        [this](const MenuAttendantOperation& operation) { OnMenuAttendantOperation(operation); }));
  }
  SetSortFunction([](ListItem* a, ListItem* b) { return CallRowBefore(a, b); });
  UpdateNoCallsHeading();
  firstPopulation_ = timers_.StartOneShot(kFirstPopulationMs, [this] {
    auto running = std::move(firstPopulation_);
    UpdateCallList();
  });
  if (services_.contactSearch == nullptr && services_.makeContactSearch) {
    ownContactSearch_ = services_.makeContactSearch();
    services_.contactSearch = ownContactSearch_.get();
  }
  lookup_ = std::make_unique<CallerLookup>(services_.contactSearch, timers_);
}

CallListWindow::~CallListWindow() {
  // Nothing of the engine may reach the list while its rows go.
  firstPopulation_.reset();
  ctiRepopulation_.reset();
  remoteRepopulation_.reset();
  lookup_.reset();
  ownContactSearch_.reset();
  callConnections_.clear();
  connections_.clear();
  viewConnections_.clear();
}

void CallListWindow::UpdateCallList() {
  BLOG_INFO(brisol::log_channel::gui) << L"Update Call list";
  if (services_.localCalls != nullptr) {
    const auto channels = services_.localCalls->GetChannels();
    BLOG_INFO(brisol::log_channel::gui) << L"Local Calls: " << channels.size() << L" / Remote Calls: "
                                        << (services_.myCalls != nullptr ? services_.myCalls->GetRemoteCalls().size() : 0);
    for (const auto& channel : channels) {
      AddLocalCall(channel);
    }
  }
  if (services_.conference != nullptr) {
    connections_.push_back(services_.conference->ConnectOnConfCallCreated(
        [this](const mdl::adhocconf::IAdHocConfChannel::Ptr& conference) { OnAdHocConfCreated(conference); }));
    connections_.push_back(services_.conference->ConnectOnConfCallTerminated(
        [this](const mdl::adhocconf::IAdHocConfChannel::Ptr& conference) { OnAdHocConfTerminated(conference); }));
    const auto state = services_.conference->GetState();
    if (state != mdl::ILocalCallChannel::StateTerminated && state != mdl::ILocalCallChannel::StateIdle) {
      AddAdHocConfCall(Unowned(services_.conference));
    }
  }
  if (services_.ctiCalls != nullptr) {
    using Channel = boost::shared_ptr<mdl::ICTICallChannel>;
    const auto keep = [this](boost::signals2::connection connection) {
      connections_.push_back(boost::make_shared<boost::signals2::scoped_connection>(connection));
    };
    keep(services_.ctiCalls->ConnectOnCTICallCreated([this](const Channel& c) { OnCTICallCreated(c); }));
    keep(services_.ctiCalls->ConnectOnCTICallUpdated([this](const Channel& c) { OnCTICallUpdated(c); }));
    keep(services_.ctiCalls->ConnectOnCTICallTerminated([this](const Channel& c) { OnCTICallTerminated(c); }));
    if (const auto conference = services_.ctiCalls->GetAdHocCTIConfChannel()) {
      using Conference = boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>;
      connections_.push_back(conference->ConnectOnCreated([this](const Conference& c) {
        BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle CTI AdHoc Conference created";
        AddCTIAdHocConfCall(c);
      }));
      connections_.push_back(conference->ConnectOnCTITerminated([this](const Conference&) {
        BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle AdHoc Conference Call Terminated";
        if (localConfCallListHeading_ != nullptr && ctiConfCallListItem_ != nullptr) {
          RemoveItem(localConfCallListHeading_);
        }
        UpdateNoCallsHeading();
      }));
      if (!conference->GetConferenceCallId().empty()) AddCTIAdHocConfCall(conference);
    }
    RepopulateCTIRemoteCalls();
  }
  if (services_.myCalls != nullptr) {
    using Call = boost::shared_ptr<mdl::IRemoteCallChannel>;
    connections_.push_back(services_.myCalls->ConnectRemoteCallCreated([this](const Call& c) { OnRemoteCallCreated(c); }));
    connections_.push_back(
        services_.myCalls->ConnectRemoteCallTerminated([this](const Call& c) { OnRemoteCallTerminated(c); }));
    if (IsFeature(services_.b2buaMode)) {
      connections_.push_back(
          services_.myCalls->ConnectRemoteCallUpdated([this](const Call& c) { OnRemoteCallUpdated(c); }));
    }
    using HttpCall = boost::shared_ptr<mdl::IHttpCallChannel>;
    connections_.push_back(
        services_.myCalls->ConnectOnHttpCallCreated([this](const HttpCall& c) { OnRemoteHttpCallCreated(c); }));
    connections_.push_back(services_.myCalls->ConnectOnHttpCallRemoved([this](const HttpCall& c) {
      BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle HTTP Call Terminated: " << (c ? c->GetCallId() : L"");
      OnHttpCallStateChanged(c);
    }));
    RepopulateRemoteCalls();
  }
  if (services_.localCalls != nullptr) {
    connections_.push_back(services_.localCalls->ConnectOnChannelAdded(
        [this](const mdl::ILocalCallChannel::Ptr& channel) { OnLocalCallCreated(channel); }));
    connections_.push_back(services_.localCalls->ConnectOnChannelRemoved(
        [this](const mdl::ILocalCallChannel::Ptr& channel) { OnLocalCallTerminated(channel); }));
  }
  if (mainView_ != nullptr) {
    connections_.push_back(mainView_->ConnectOnShowCalls([this] { FocusFirstItem(); }));
    viewConnections_.emplace_back(mainView_->ConnectOnMenuCallOperation(
        [this](const MenuCallOperation& operation) { OnMenuCallOperation(operation); }));
  }
  populated_ = true;
  UpdateNoCallsHeading();
}

void CallListWindow::AddLocalCall(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Add Local call";
  if (!channel || callConnections_.count(channel->GetId()) != 0) {
    // Listed already (a call announced while the first population ran).
    return;
  }
  // The user's own call into the ad-hoc conference: the conference row
  // stands for it.
  if (channel->IsAdHocConferenceCall()) return;
  wxWindowUpdateLocker freeze(this);
  ++noOfLocalCalls_;
  BLOG_INFO(brisol::log_channel::gui) << L"Number of local calls: " << noOfLocalCalls_;
  Items batch;
  if (noOfLocalCalls_ == 1) {
    wxASSERT_MSG(localCallListHeading_ == nullptr, "localCallListHeading_ == 0");
    if (localCallListHeading_ == nullptr) {
      localCallListHeading_ = MakeHeading(kLocalHeading, _("Local calls"));
      batch.push_back(localCallListHeading_);
    }
    UpdateNoCallsHeading();
  }
  CallListItem* row = MakeLocalRow(channel);
  batch.push_back(row);
  AddItems(batch);
  SelectItem(row);
  callConnections_[channel->GetId()] = channel->ConnectOnStateChanged(
      [this](const mdl::ILocalCallChannel::Ptr& changed) { OnCallStateChanged(changed); });
  UpdateRemoteCallItems();
}

void CallListWindow::OnLocalCallCreated(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Local Call Created: " << channel->GetId();
  AddLocalCall(channel);
  // The desk phone's report of the same call may have come first: its row
  // goes, the call rings here.
  if (services_.ctiCalls != nullptr) ScheduleCTIRepopulation();
}

void CallListWindow::OnCallStateChanged(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Call State Changed: " << channel->GetId() << L" "
                                      << channel->GetStateText();
  UpdateRemoteCallItems();
}

void CallListWindow::OnLocalCallTerminated(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Local Call Terminated: " << channel->GetCallIdText();
  if (callConnections_.erase(channel->GetId()) == 0) {
    // It never had a row, or its row left with the conference.
    return;
  }
  UpdateRemoteCallItems();
  if (noOfLocalCalls_ > 0) {
    --noOfLocalCalls_;
  }
  DropLocalHeadingIfEmpty();
  // A call of another device refused while it was this device's call gets
  // its row now.
  if (services_.ctiCalls != nullptr) ScheduleCTIRepopulation();
  if (services_.myCalls != nullptr) ScheduleRemoteRepopulation();
  BLOG_INFO(brisol::log_channel::gui) << L"Done with channel " << channel->GetId();
}

void CallListWindow::RemoveLocalCallItem(ListItem* row) {
  // The call stops counting now, not once more when it ends.
  const auto channel = ChannelOf(row);
  if (channel && callConnections_.erase(channel->GetId()) != 0 && noOfLocalCalls_ > 0) {
    --noOfLocalCalls_;
  }
  DropLocalHeadingIfEmpty();
  RemoveCallRow(row);
  UpdateRemoteCallItems();
}

void CallListWindow::DropLocalHeadingIfEmpty() {
  if (noOfLocalCalls_ == 0 && localCallListHeading_ != nullptr) {
    RemoveItem(localCallListHeading_);
    UpdateNoCallsHeading();
  }
}

void CallListWindow::RemoveCallRow(ListItem* row) {
  // Never inside the row's own handler, which may still run on it.
  CallAfter([this, row] {
    if (GetItemIndex(row) != -1) {
      RemoveItem(row);
    }
  });
}

void CallListWindow::RemoveItem(ListItem* item) {
  if (item == nullptr || GetItemIndex(item) == -1) {
    return;
  }
  bool countChanged = false;
  if (item == localConfCallListItem_) {
    localConfCallListItem_ = nullptr;
    countChanged = true;
  }
  if (item == ctiConfCallListItem_) {
    ctiConfCallListItem_ = nullptr;
    countChanged = true;
  }
  if (item == localConfCallListHeading_) localConfCallListHeading_ = nullptr;
  if (item == localCallListHeading_) localCallListHeading_ = nullptr;
  if (item == noCallsHeading_) noCallsHeading_ = nullptr;
  if (item == monitoredCallListHeading_) monitoredCallListHeading_ = nullptr;
  if (item == remoteCallListHeading_) remoteCallListHeading_ = nullptr;
  const bool remoteRow = dynamic_cast<RemoteCallListItem*>(item) != nullptr;
  const bool monitoredRow = dynamic_cast<MonitoredCallListItem*>(item) != nullptr;
  if (remoteRow || monitoredRow) {
    BLOG_INFO(brisol::log_channel::gui) << (remoteRow ? L"Remote" : L"Monitored") << L" call row removed";
  }
  ListWindow::RemoveItem(item);
  // A call the server placed may leave without ending (its dialog list
  // dropped it): the heading goes with the last monitored row.
  if (monitoredRow) {
    noOfMonitoredCalls_ = CountMonitoredCalls();
    if (noOfMonitoredCalls_ == 0 && monitoredCallListHeading_ != nullptr) {
      CallListHeadingItem* heading = monitoredCallListHeading_;
      monitoredCallListHeading_ = nullptr;
      ListWindow::RemoveItem(heading);
    }
    countChanged = true;
  }
  if (remoteRow && noOfRemoteCalls_ > 0 && --noOfRemoteCalls_ == 0) {
    if (remoteCallListHeading_ != nullptr) {
      CallListHeadingItem* heading = remoteCallListHeading_;
      remoteCallListHeading_ = nullptr;
      ListWindow::RemoveItem(heading);
    }
    countChanged = true;
  }
  if (countChanged) {
    UpdateNoCallsHeading();
  }
}

bool CallListWindow::IsCallControlEnabled() const {
  return services_.callControlEnabled && services_.callControlEnabled();
}

bool CallListWindow::IsLocalCall(const mdl::ICTICallChannel& channel) const {
  if (services_.localCalls == nullptr) return false;
  for (const std::wstring& id : {channel.GetCTICallId(), channel.GetDeviceCallId(), channel.GetRemoteDeviceCallId()}) {
    if (!id.empty() && services_.localCalls->IsLocalCallId(id)) return true;
  }
  // A call to the user rings on the desk phone and here at once; the
  // server's report names no call id of this device's, so the caller tells.
  // It is shown once, as this device's call, until that call has ended.
  if (channel.IsIncoming() && channel.IsRinging() && channel.GetContact()) {
    const mdl::RemoteId caller = channel.GetContact()->GetRemoteId();
    for (const auto& ringing : services_.localCalls->GetRingingChannels()) {
      const auto party = ringing ? ringing->GetContact() : nullptr;
      if (party && mdl::IsSameParty(party->GetRemoteId(), caller)) return true;
    }
  }
  return false;
}

void CallListWindow::AddCTICall(const boost::shared_ptr<mdl::ICTICallChannel>& channel) {
  if (!channel) return;
  const std::wstring callId = channel->GetCTICallId();
  if (!IsCallControlEnabled()) {
    BLOG_INFO(brisol::log_channel::gui) << L"CTI is not enabled";
    return;
  }
  if (IsLocalCall(*channel)) {
    BLOG_INFO(brisol::log_channel::gui) << L"Not adding call with callid: " << callId
                                        << L", because callId is a known call";
    return;
  }
  if (channel->GetState() == mdl::ILocalCallChannel::StateTerminated) {
    BLOG_INFO(brisol::log_channel::gui) << L"Not adding call with callid: " << callId << L", because it's terminated";
    return;
  }
  if (HasRow(channel)) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Adding call with callid: " << callId;
  AddMonitoredRow(channel, [this](const mdl::ILocalCallChannel::Ptr& changed) { OnCTICallStateChanged(changed); });
  // The dialog list may have reported the same call first.
  if (services_.myCalls != nullptr) ScheduleRemoteRepopulation();
}

int CallListWindow::CountMonitoredCalls() const {
  // What the list shows: the manager counts a ringing call of the desk
  // phone only once it is answered, and counts calls the list refused (this
  // device's own), beside which "no calls" must still show.
  int rows = 0;
  for (ListItem* row : GetItems()) {
    auto* monitored = dynamic_cast<MonitoredCallListItem*>(row);
    if (monitored != nullptr && monitored->GetChannel() &&
        monitored->GetChannel()->GetState() != mdl::ILocalCallChannel::StateTerminated) {
      ++rows;
    }
  }
  return rows;
}

void CallListWindow::OnCTICallCreated(const boost::shared_ptr<mdl::ICTICallChannel>& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle CTI Call Created : " << (channel ? channel->GetCTICallId() : L"");
  AddCTICall(channel);
}

void CallListWindow::OnCTICallUpdated(const boost::shared_ptr<mdl::ICTICallChannel>& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle CTI Call Updated : " << (channel ? channel->GetCTICallId() : L"");
  // The manager announces a call ringing on the desk phone only by its
  // updates (and lists it only once answered): its row comes from here.
  if (channel && channel->IsIncoming() && channel->IsRinging()) AddCTICall(channel);
  OnCTICallStateChanged(channel);
}

void CallListWindow::OnCTICallTerminated(const boost::shared_ptr<mdl::ICTICallChannel>& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle CTI Call Terminated: " << (channel ? channel->GetCTICallId() : L"");
  OnCTICallStateChanged(channel);
}

void CallListWindow::OnCTICallStateChanged(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle CTI Call State Changed: " << (channel ? channel->GetId() : L"");
  UpdateRemoteCallItems();
  noOfMonitoredCalls_ = CountMonitoredCalls();
  if (noOfMonitoredCalls_ == 0 && monitoredCallListHeading_ != nullptr) {
    RemoveItem(monitoredCallListHeading_);
    UpdateNoCallsHeading();
  }
  ScheduleCTIRepopulation();
}

void CallListWindow::ScheduleCTIRepopulation() {
  ctiRepopulation_ = timers_.StartOneShot(kRepopulationMs, [this] {
    auto running = std::move(ctiRepopulation_);
    RepopulateCTIRemoteCalls();
  });
}

void CallListWindow::RepopulateCTIRemoteCalls() {
  if (services_.ctiCalls == nullptr) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Repopulate CTI RemoteCalls";
  wxWindowUpdateLocker freeze(this);
  std::set<std::wstring> kept;
  std::vector<ListItem*> stale;
  for (ListItem* row : GetItems()) {
    auto* monitored = dynamic_cast<MonitoredCallListItem*>(row);
    if (monitored == nullptr) continue;
    const auto own = boost::dynamic_pointer_cast<mdl::ICTICallChannel>(monitored->GetChannel());
    const std::wstring callId = own ? own->GetCTICallId() : std::wstring();
    const auto reported = own ? services_.ctiCalls->GetCTICallChannel(callId) : nullptr;
    const bool ended = !reported || reported->GetState() == mdl::ILocalCallChannel::StateTerminated;
    if (!ended && reported == own && !IsLocalCall(*own) && kept.insert(callId).second) continue;
    stale.push_back(row);
  }
  for (ListItem* row : stale) {
    if (auto* monitored = dynamic_cast<LocalCallListItem*>(row); monitored && monitored->GetChannel()) {
      callConnections_.erase(monitored->GetChannel()->GetId());
    }
    RemoveItem(row);
  }
  bool added = false;
  for (const auto& call : services_.ctiCalls->GetCTICalls()) {
    if (!call || kept.count(call->GetCTICallId()) != 0) continue;
    const std::size_t before = GetItems().size();
    OnCTICallCreated(call);
    added = added || GetItems().size() != before;
  }
  noOfMonitoredCalls_ = CountMonitoredCalls();
  if (monitoredCallListHeading_ != nullptr && noOfMonitoredCalls_ == 0) {
    RemoveItem(monitoredCallListHeading_);
  }
  UpdateNoCallsHeading();
  const bool anyCalls = services_.localCalls != nullptr && services_.localCalls->GetChannelCount() > 0;
  if (added && (IsCallControlEnabled() || anyCalls) && mainView_ != nullptr) mainView_->ShowCalls();
}

void CallListWindow::AddAdHocConfCall(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference) {
  BLOG_INFO(brisol::log_channel::gui) << L"Add AdHoc Conference call";
  wxASSERT_MSG(localConfCallListHeading_ == nullptr, "localConfCallListHeading_ == 0");
  if (localConfCallListHeading_ != nullptr || localConfCallListItem_ != nullptr) {
    return;
  }
  wxWindowUpdateLocker freeze(this);
  localConfCallListHeading_ = MakeHeading(kConferenceHeading, _("Local conference call"));
  AddItem(localConfCallListHeading_);
  localConfCallListItem_ = MakeConferenceRow(conference);
  AddItem(localConfCallListItem_);
  SelectItem(localConfCallListItem_);
  UpdateNoCallsHeading();
}

void CallListWindow::AddCTIAdHocConfCall(
    const boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>& conference) {
  BLOG_INFO(brisol::log_channel::gui) << L"Add AdHoc Conference call";
  if (!conference || !IsCallControlEnabled()) return;
  if (localConfCallListHeading_ != nullptr || ctiConfCallListItem_ != nullptr) return;
  wxWindowUpdateLocker freeze(this);
  localConfCallListHeading_ = MakeHeading(
      kConferenceHeading, conference->IsMonitored() ? _("Monitored conference call") : _("Local conference call"));
  AddItem(localConfCallListHeading_);
  ctiConfCallListItem_ = new CTIConfCallListItem(this, this, conference, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                 wxTAB_TRAVERSAL, "CTIConfCallListItem");
  AddItem(ctiConfCallListItem_);
  SelectItem(ctiConfCallListItem_);
  UpdateNoCallsHeading();
}

void CallListWindow::OnAdHocConfCreated(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle AdHoc Conference created";
  AddAdHocConfCall(conference);
}

void CallListWindow::OnAdHocConfTerminated(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle AdHoc Conference Call Terminated: " << conference->GetIdentity();
  // Only what this conference added goes; the row removes itself.
  if (localConfCallListHeading_ != nullptr) {
    RemoveItem(localConfCallListHeading_);
  }
  UpdateNoCallsHeading();
}

void CallListWindow::UpdateNoCallsHeading() {
  const bool empty = noOfLocalCalls_ == 0 && localConfCallListItem_ == nullptr && ctiConfCallListItem_ == nullptr &&
                     noOfRemoteCalls_ == 0 &&
                     noOfMonitoredCalls_ == 0;
  if (empty && noCallsHeading_ == nullptr) {
    noCallsHeading_ = MakeHeading(kLocalHeading, _("There are currently no active calls"));
    AddItem(noCallsHeading_);
  } else if (!empty && noCallsHeading_ != nullptr) {
    RemoveItem(noCallsHeading_);
  }
}

void CallListWindow::UpdateRemoteCallItems() {
  for (ListItem* row : GetItems()) {
    if (auto* remote = dynamic_cast<RemoteCallListItem*>(row)) remote->UpdateGUI();
  }
}

bool CallListWindow::ShouldDisplayRemoteCall(const mdl::IRemoteCallChannel& call) const {
  mdl::IRemoteCallChannel::Params local;
  mdl::IRemoteCallChannel::Params remote;
  call.GetLocalTargetParams(local);
  call.GetRemoteTargetParams(remote);
  const auto value = [](const mdl::IRemoteCallChannel::Params& params, const wchar_t* key) {
    const auto found = params.find(key);
    return found == params.end() ? std::wstring() : found->second;
  };
  if (value(remote, L"brisol-media-service") == L"voice_rec") {
    BLOG_INFO(brisol::log_channel::gui) << L"A voicemail call is not shown: " << call.GetCallId();
    return false;
  }
  if (value(local, L"brisol-media-service") == L"ad-hoc-conf" && value(local, L"conference-owner-leg") == L"true" &&
      value(remote, L"brisol-media-service") == L"parked" && local.count(L"ad-hoc-conf-id") != 0) {
    BLOG_INFO(brisol::log_channel::gui) << L"The parked leg of the own conference is hidden: " << call.GetCallId();
    return false;
  }
  if (call.IsOnOwnAnswerPlace() || call.IsLocalCall()) return false;
  // A call of the desk phone that the server controls has its monitored row,
  // and so has the dialog of a call the server placed.
  for (ListItem* row : GetItems()) {
    auto* monitored = dynamic_cast<MonitoredCallListItem*>(row);
    const auto placed = monitored ? boost::dynamic_pointer_cast<mdl::IHttpCallChannel>(monitored->GetChannel()) : nullptr;
    if (placed && placed->GetRemoteCallChannel().get() == &call) return false;
    const auto cti = monitored ? boost::dynamic_pointer_cast<mdl::ICTICallChannel>(monitored->GetChannel()) : nullptr;
    if (cti && mdl::IsSameCall(*cti, call)) {
      BLOG_INFO(brisol::log_channel::gui) << L"The dialog " << call.GetId() << L" is the monitored call "
                                          << cti->GetCTICallId();
      return false;
    }
  }
  return true;
}

RemoteCallListItem* CallListWindow::FindRemoteRow(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) const {
  for (ListItem* row : GetItems()) {
    auto* remote = dynamic_cast<RemoteCallListItem*>(row);
    if (remote != nullptr && remote->GetRemoteCall() == call) return remote;
  }
  return nullptr;
}

void CallListWindow::AddRemoteCall(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) {
  if (!call || FindRemoteRow(call) != nullptr) return;
  BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::AddRemoteCall: Call: " << call->GetId();
  wxWindowUpdateLocker freeze(this);
  ++noOfRemoteCalls_;
  if (noOfRemoteCalls_ == 1 && remoteCallListHeading_ == nullptr) {
    remoteCallListHeading_ = MakeHeading(kRemoteHeading, _("Remote calls"));
    AddItem(remoteCallListHeading_);
    UpdateNoCallsHeading();
  }
  AddItem(new RemoteCallListItem(this, this, call, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 "RemoteCallListItem"));
}

void CallListWindow::OnRemoteCallCreated(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) {
  BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle Remote Call Created: " << (call ? call->GetId() : L"");
  if (call && ShouldDisplayRemoteCall(*call)) AddRemoteCall(call);
}

void CallListWindow::OnRemoteCallTerminated(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) {
  BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle Remote Call Terminated: " << (call ? call->GetId() : L"");
  if (RemoteCallListItem* row = FindRemoteRow(call)) RemoveCallRow(row);
}

void CallListWindow::AddMonitoredRow(const mdl::ILocalCallChannel::Ptr& channel,
                                     const mdl::ILocalCallChannel::ChannelSignal::Slot& onChange) {
  wxWindowUpdateLocker freeze(this);
  Items batch;
  auto* row = new MonitoredCallListItem(this, this, channel, true, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxTAB_TRAVERSAL, "LocalCallListItem");
  noOfMonitoredCalls_ = std::max(1, CountMonitoredCalls());
  if (monitoredCallListHeading_ == nullptr) {
    monitoredCallListHeading_ = MakeHeading(kMonitoredHeading, _("Monitored calls"));
    batch.push_back(monitoredCallListHeading_);
    UpdateNoCallsHeading();
  }
  batch.push_back(row);
  AddItems(batch);
  SelectItem(row);
  callConnections_[channel->GetId()] = channel->ConnectOnStateChanged(onChange);
}

bool CallListWindow::HasRow(const mdl::ILocalCallChannel::Ptr& channel) const {
  for (ListItem* row : GetItems()) {
    auto* monitored = dynamic_cast<MonitoredCallListItem*>(row);
    if (monitored != nullptr && monitored->GetChannel() == channel) return true;
  }
  return false;
}

bool CallListWindow::IsKnownLocally(const std::wstring& callId) const {
  return !callId.empty() && services_.localCalls != nullptr && services_.localCalls->IsLocalCallId(callId);
}

void CallListWindow::AddMyRemoteCall(const boost::shared_ptr<mdl::IHttpCallChannel>& channel) {
  if (!channel || HasRow(channel)) return;
  const std::wstring callId = channel->GetCallId();
  if (IsFeature(services_.ctiv5)) {
    BLOG_INFO(brisol::log_channel::gui) << L"Not adding old cti based remote call: as ctiv5 is enabled. Call: "
                                        << callId;
    return;
  }
  const auto refuse = [&](const wchar_t* reason) {
    BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::AddMyRemoteCall: Not adding Call: " << callId << reason;
  };
  if (IsKnownLocally(callId)) return refuse(L", because callId is a known call");
  if (IsKnownLocally(channel->GetRemoteDeviceCallId())) return refuse(L", because devicecallid is a known call");
  if (const auto dialog = channel->GetRemoteCallChannel()) {
    mdl::IRemoteCallChannel::Params remote;
    dialog->GetRemoteTargetParams(remote);
    const auto service = remote.find(L"brisol-media-service");
    const bool recording = service != remote.end() && service->second == L"voice_rec";
    mdl::IRemoteCallChannel::Params local;
    dialog->GetLocalTargetParams(local);
    const auto own = local.find(L"brisol-media-service");
    const bool ownConferenceParked = own != local.end() && own->second == L"ad-hoc-conf" &&
                                     local.count(L"ad-hoc-conf-id") != 0 && service != remote.end() &&
                                     service->second == L"parked" && local[L"conference-owner-leg"] == L"true";
    if (recording || ownConferenceParked) return refuse(L", because ShouldDisplayRemoteCall returned false");
    if (service != remote.end() && service->second == L"queued") {
      return refuse(L", because IsRemoteCallQueued returned true");
    }
    if (dialog->IsOnOwnAnswerPlace() && dialog->IsLocalCall()) return refuse(L" because it's own device and local");
  }
  if (channel->GetState() == mdl::ILocalCallChannel::StateTerminated) return refuse(L", because it's terminated");
  BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::AddMyRemoteCall: Call: " << callId;
  AddMonitoredRow(channel, [this](const mdl::ILocalCallChannel::Ptr& changed) { OnHttpCallStateChanged(changed); });
  UpdateRemoteCallItems();
  // Its dialog, shown as a remote call until now, is this row's.
  ScheduleRemoteRepopulation();
}

void CallListWindow::OnRemoteHttpCallCreated(const boost::shared_ptr<mdl::IHttpCallChannel>& channel) {
  BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle HTTP Call Created: " << (channel ? channel->GetCallId() : L"");
  AddMyRemoteCall(channel);
}

void CallListWindow::OnHttpCallStateChanged(const mdl::ILocalCallChannel::Ptr& channel) {
  if (!channel) return;
  BLOG_INFO(brisol::log_channel::eventhandler) << L"Handle HTTP Call State Changed: " << channel->GetId();
  // Bound to its dialog now or later: the dialog's remote row goes.
  ScheduleRemoteRepopulation();
  if (channel->GetState() != mdl::ILocalCallChannel::StateTerminated) return;
  BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::OnHttpCallStateChanged: Call: " << channel->GetId()
                                      << L". Terminated";
  if (callConnections_.erase(channel->GetId()) == 0) return;
  UpdateRemoteCallItems();
  // The row stays until it removes itself; it no longer counts.
  noOfMonitoredCalls_ = CountMonitoredCalls();
  if (noOfMonitoredCalls_ == 0 && monitoredCallListHeading_ != nullptr) {
    RemoveItem(monitoredCallListHeading_);
    UpdateNoCallsHeading();
  }
}

void CallListWindow::OnRemoteCallUpdated(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) {
  if (!call) return;
  BLOG_INFO(brisol::log_channel::eventhandler) << L"OnRemoteCallUpdated : " << call->GetId();
  const std::wstring deviceId = call->GetDeviceCallId();
  const std::wstring deviceOrCallId = deviceId.empty() ? call->GetCallId() : deviceId;
  // The call taken over here: the local call manager holds it now, and its
  // local row stands for it.
  for (ListItem* row : GetItems()) {
    auto* monitored = dynamic_cast<MonitoredCallListItem*>(row);
    const auto placed = monitored ? boost::dynamic_pointer_cast<mdl::IHttpCallChannel>(monitored->GetChannel()) : nullptr;
    const auto cti = monitored ? boost::dynamic_pointer_cast<mdl::ICTICallChannel>(monitored->GetChannel()) : nullptr;
    const std::wstring id = placed ? placed->GetCallId() : cti ? cti->GetCTICallId() : std::wstring();
    if (id.empty() || id != call->GetCallId()) continue;
    if (IsKnownLocally(deviceId) || IsKnownLocally(deviceOrCallId)) {
      callConnections_.erase(monitored->GetChannel()->GetId());
      RemoveItem(row);
      noOfMonitoredCalls_ = CountMonitoredCalls();
      if (noOfMonitoredCalls_ == 0 && monitoredCallListHeading_ != nullptr) {
        RemoveItem(monitoredCallListHeading_);
        UpdateNoCallsHeading();
      }
    }
    break;
  }
  for (ListItem* row : GetItems()) {
    auto* local = dynamic_cast<LocalCallListItem*>(row);
    if (local == nullptr || !local->GetChannel()) continue;
    const std::wstring id = local->GetChannel()->GetCallIdText();
    if (!id.empty() && (id == deviceOrCallId || id == deviceId)) {
      SelectItem(row);
      break;
    }
  }
}

void CallListWindow::ScheduleRemoteRepopulation() {
  remoteRepopulation_ = timers_.StartOneShot(kRepopulationMs, [this] {
    auto running = std::move(remoteRepopulation_);
    RepopulateRemoteCalls();
  });
}

void CallListWindow::RepopulateRemoteCalls() {
  if (services_.myCalls == nullptr) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Repopulate RemoteCalls";
  wxWindowUpdateLocker freeze(this);
  const auto& calls = services_.myCalls->GetRemoteCalls();
  std::vector<ListItem*> stale;
  for (ListItem* row : GetItems()) {
    auto* remote = dynamic_cast<RemoteCallListItem*>(row);
    if (remote == nullptr) continue;
    const bool listed = std::find(calls.begin(), calls.end(), remote->GetRemoteCall()) != calls.end();
    if (!listed || !ShouldDisplayRemoteCall(*remote->GetRemoteCall())) stale.push_back(row);
  }
  for (ListItem* row : stale) RemoveItem(row);
  for (const auto& call : calls) OnRemoteCallCreated(call);
  // Calls the server places that were refused a row while they were this
  // device's are offered again.
  for (const auto& placed : services_.myCalls->GetHttpCalls()) {
    if (placed && !HasRow(placed)) OnRemoteHttpCallCreated(placed);
  }
  UpdateNoCallsHeading();
}

void CallListWindow::FocusFirstItem() {
  for (ListItem* row : GetItems()) {
    if (row->AcceptsFocus()) {
      row->SetFocused(true);
      return;
    }
  }
}

void CallListWindow::OnMenuCallOperation(const MenuCallOperation& operation) {
  if (auto* row = dynamic_cast<LocalCallListItem*>(GetSelectedItem())) {
    row->HandleMenuCallHandling(static_cast<int>(operation));
  }
}

bool CallListWindow::SelectedRowOffers(MenuCallOperation operation) const {
  const auto* row = dynamic_cast<const LocalCallListItem*>(GetSelectedItem());
  return row && row->OffersMenuCallOperation(static_cast<int>(operation));
}

void CallListWindow::OnMenuAttendantOperation(const MenuAttendantOperation& operation) {
  const bool callFocused = dynamic_cast<CallListItem*>(GetFocusedItem()) != nullptr;
  switch (operation) {
    case MenuAttendantOperation::SendSms:
    case MenuAttendantOperation::SendIm:
      if (!callFocused) FocusFirstItem();
      break;
    case MenuAttendantOperation::CallsUp:
      if (callFocused) MoveFocusCursorUp();
      else FocusFirstItem();
      break;
    case MenuAttendantOperation::CallsDown:
      if (callFocused) MoveFocusCursorDown();
      else FocusFirstItem();
      break;
    default:
      break;
  }
}

boost::shared_ptr<mdl::ILocalCallChannel> CallListWindow::GetFocusedCall() const { return ChannelOf(GetFocusedItem()); }

boost::shared_ptr<mdl::ILocalCallChannel> CallListWindow::GetSelectedCall() const {
  return ChannelOf(GetSelectedItem());
}

boost::shared_ptr<mdl::ILocalCallChannel> CallListWindow::ChannelOf(ListItem* row) const {
  if (auto* local = dynamic_cast<LocalCallListItem*>(row)) {
    return local->GetChannel();
  }
  return {};
}

ICallListHost::ContactResults CallListWindow::GetLocalName(const std::wstring& number) {
  return lookup_->GetLocalName(number);
}

ICallListHost::LookupConnection CallListWindow::ReverseLookup(const std::wstring& number,
                                                              const LookupCallback& callback) {
  return lookup_->ReverseLookup(number, callback);
}

CallListHeadingItem* CallListWindow::MakeHeading(int key, const wxString& text) {
  return new CallListHeadingItem(this, this, key, text, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 "CallListHeadingItem");
}

CallListItem* CallListWindow::MakeLocalRow(const mdl::ILocalCallChannel::Ptr& channel) {
  return new LocalCallListItem(this, this, channel, false, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL, "LocalCallListItem");
}

CallListItem* CallListWindow::MakeConferenceRow(
    const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference) {
  return new LocalConfCallListItem(this, this, conference, 0, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                   "LocalConfCallListItem");
}

}  // namespace gui
