#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "calls/call_list/icall_list_host.h"
#include "engine/call/ilocal_call_channel.h"
#include "ui/base/command_ids.h"
#include "ui/lists/list_window.h"

namespace mdl {
class ICTICallChannel;
class ICTICallManager;
class IContactSearch;
class IHttpCallChannel;
class IUserAccount;
class ILocalCallManager;
class IMyCallsManager;
class IRemoteCallChannel;
class RemoteId;
class IOneShotTimer;
class ITimerSource;
namespace adhocconf {
class IAdHocConfChannel;
class IAdHocCTIConfChannel;
}
}  // namespace mdl

namespace gui {

class IMainView;
class CallerLookup;
class CallListHeadingItem;
class CallListItem;
class RemoteCallListItem;

// What the call list follows. Every pointer may be null (a part the program
// does not have yet); all outlive the list.
struct CallListServices {
  mdl::ILocalCallManager* localCalls = nullptr;
  // The SIP ad-hoc conference.
  mdl::adhocconf::IAdHocConfChannel* conference = nullptr;
  mdl::IContactSearch* contactSearch = nullptr;
  // Without a contact search: makes the list's own (callers' names from the
  // desktop's address books).
  std::function<std::unique_ptr<mdl::IContactSearch>()> makeContactSearch;
  // The calls of the user's other devices that the server controls.
  mdl::ICTICallManager* ctiCalls = nullptr;
  // The user's calls on every device as the server's dialog list reports
  // them (other devices, parked and queued calls).
  mdl::IMyCallsManager* myCalls = nullptr;
  // Whether the user lets the program show and control those calls; empty:
  // never.
  std::function<bool()> callControlEnabled;
  // The server's features: with "ctiv5" the calls it places are shown
  // through its call reports only; in its back-to-back mode a call taken
  // over here is told by an update of its dialog. Empty: off.
  std::function<bool()> ctiv5;
  std::function<bool()> b2buaMode;
  // Null: the program's timers.
  mdl::ITimerSource* timers = nullptr;
};

// The features of the account's server configuration, read when asked.
void UseServerFeatures(CallListServices& services, mdl::IUserAccount* account);

// The list of the user's calls: one row per call under the heading of its
// group, "There are currently no active calls" while there is none. It
// fills itself 10 ms after it is made and then follows the local call
// manager and the conference; the rows remove themselves (through
// RemoveCallRow) when they are done with their calls. GUI thread.
class CallListWindow : public PlainListWindow, public ICallListHost {
 public:
  // Group keys: the order of the groups in the list.
  enum SortKey {
    kConferenceHeading = 0,
    kConference = 1,
    kLocalHeading = 2,
    kLocal = 3,
    kMonitoredHeading = 4,
    kMonitored = 5,
    kRemoteHeading = 6,
    kRemote = 7,
  };
  static constexpr unsigned kFirstPopulationMs = 10;
  // A burst of changes of the server's calls leads to one pass over them.
  static constexpr unsigned kRepopulationMs = 10;

  CallListWindow(IMainView* mainView, CallListServices services, wxWindow* parent, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                 const wxString& name = "CallListWindow");
  ~CallListWindow() override;

  // The channel of the focused (selected) local call row; empty otherwise.
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const;
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const;
  // Whether the Call menu's operation would act on the selected row now.
  bool SelectedRowOffers(MenuCallOperation operation) const;

  void AddLocalCall(const mdl::ILocalCallChannel::Ptr& channel);
  // A call of another device, under "Monitored calls"; refused (and only
  // logged) without call control, when the call is one of this device's or
  // when it has ended.
  void AddCTICall(const boost::shared_ptr<mdl::ICTICallChannel>& channel);
  // A call the server places and controls for the user, under "Monitored
  // calls"; refused (and only logged) with "ctiv5", when it is this
  // device's call, when its dialog is one the list does not show, or when
  // it has ended.
  void AddMyRemoteCall(const boost::shared_ptr<mdl::IHttpCallChannel>& channel);
  // A call seen only through the server's dialog list, under "Remote
  // calls" (not selected: the user's own calls keep the selection).
  void AddRemoteCall(const boost::shared_ptr<mdl::IRemoteCallChannel>& call);
  void AddAdHocConfCall(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference);
  // The conference the server runs for the desk phone's calls (only with
  // call control).
  void AddCTIAdHocConfCall(const boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>& conference);
  void FocusFirstItem();
  void OnMenuCallOperation(const MenuCallOperation& operation);
  void OnMenuAttendantOperation(const MenuAttendantOperation& operation);

  // ICallListHost
  ListWindow* GetListWindow() override { return this; }
  ContactResults GetLocalName(const std::wstring& number) override;
  LookupConnection ReverseLookup(const std::wstring& number, const LookupCallback& callback) override;
  void RemoveLocalCallItem(ListItem* row) override;
  void RemoveCallRow(ListItem* row) override;

  void RemoveItem(ListItem* item) override;

  // For tests and the log: what the list counts.
  int GetLocalCallCount() const { return noOfLocalCalls_; }
  CallListHeadingItem* GetNoCallsHeading() const { return noCallsHeading_; }
  CallListHeadingItem* GetLocalCallsHeading() const { return localCallListHeading_; }
  CallListHeadingItem* GetConferenceHeading() const { return localConfCallListHeading_; }
  CallListItem* GetCTIConferenceRow() const { return ctiConfCallListItem_; }
  CallListHeadingItem* GetMonitoredCallsHeading() const { return monitoredCallListHeading_; }
  CallListHeadingItem* GetRemoteCallsHeading() const { return remoteCallListHeading_; }
  int GetRemoteCallCount() const { return noOfRemoteCalls_; }
  bool IsPopulated() const { return populated_; }
  CallerLookup& GetCallerLookup() { return *lookup_; }

 private:
  void UpdateCallList();
  void OnLocalCallCreated(const mdl::ILocalCallChannel::Ptr& channel);
  void OnLocalCallTerminated(const mdl::ILocalCallChannel::Ptr& channel);
  void OnCallStateChanged(const mdl::ILocalCallChannel::Ptr& channel);
  void OnCTICallCreated(const boost::shared_ptr<mdl::ICTICallChannel>& channel);
  void OnCTICallUpdated(const boost::shared_ptr<mdl::ICTICallChannel>& channel);
  void OnCTICallTerminated(const boost::shared_ptr<mdl::ICTICallChannel>& channel);
  void OnCTICallStateChanged(const mdl::ILocalCallChannel::Ptr& channel);
  void ScheduleCTIRepopulation();
  void OnRemoteCallCreated(const boost::shared_ptr<mdl::IRemoteCallChannel>& call);
  void OnRemoteCallTerminated(const boost::shared_ptr<mdl::IRemoteCallChannel>& call);
  void OnRemoteCallUpdated(const boost::shared_ptr<mdl::IRemoteCallChannel>& call);
  void OnRemoteHttpCallCreated(const boost::shared_ptr<mdl::IHttpCallChannel>& channel);
  void OnHttpCallStateChanged(const mdl::ILocalCallChannel::Ptr& channel);
  bool HasRow(const mdl::ILocalCallChannel::Ptr& channel) const;
  // The call's row under "Monitored calls" (the heading with the first),
  // selected, its state changes going to `onChange`.
  void AddMonitoredRow(const mdl::ILocalCallChannel::Ptr& channel,
                       const mdl::ILocalCallChannel::ChannelSignal::Slot& onChange);
  bool IsKnownLocally(const std::wstring& callId) const;
  bool IsFeature(const std::function<bool()>& feature) const { return feature && feature(); }
  // Whether a reported call gets a row: not a voicemail recording, not the
  // parked leg of the user's own conference, not this device's own call and
  // not a desk-phone call a monitored row already stands for.
  bool ShouldDisplayRemoteCall(const mdl::IRemoteCallChannel& call) const;
  RemoteCallListItem* FindRemoteRow(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) const;
  void ScheduleRemoteRepopulation();
  // Drops the remote rows whose call is gone or now shown elsewhere and
  // offers every reported call that has no row.
  void RepopulateRemoteCalls();
  // Drops the monitored rows that no longer stand for a call the server
  // reports and offers every reported call that has no row.
  void RepopulateCTIRemoteCalls();
  bool IsCallControlEnabled() const;
  int CountMonitoredCalls() const;
  bool IsLocalCall(const mdl::ICTICallChannel& channel) const;
  void OnAdHocConfCreated(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference);
  void OnAdHocConfTerminated(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference);
  void UpdateNoCallsHeading();
  void UpdateRemoteCallItems();
  void DropLocalHeadingIfEmpty();
  CallListHeadingItem* MakeHeading(int key, const wxString& text);
  CallListItem* MakeLocalRow(const mdl::ILocalCallChannel::Ptr& channel);
  CallListItem* MakeConferenceRow(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference);
  boost::shared_ptr<mdl::ILocalCallChannel> ChannelOf(ListItem* row) const;

  IMainView* mainView_;
  CallListServices services_;
  mdl::ITimerSource& timers_;
  int noOfLocalCalls_ = 0;
  int noOfRemoteCalls_ = 0;
  int noOfMonitoredCalls_ = 0;
  CallListHeadingItem* localConfCallListHeading_ = nullptr;
  CallListHeadingItem* localCallListHeading_ = nullptr;
  CallListHeadingItem* noCallsHeading_ = nullptr;
  CallListHeadingItem* monitoredCallListHeading_ = nullptr;
  CallListHeadingItem* remoteCallListHeading_ = nullptr;
  CallListItem* localConfCallListItem_ = nullptr;
  CallListItem* ctiConfCallListItem_ = nullptr;
  bool populated_ = false;
  // Made from makeContactSearch; before the lookup, which uses it.
  std::unique_ptr<mdl::IContactSearch> ownContactSearch_;
  std::unique_ptr<CallerLookup> lookup_;
  std::unique_ptr<mdl::IOneShotTimer> firstPopulation_;
  std::unique_ptr<mdl::IOneShotTimer> ctiRepopulation_;
  std::unique_ptr<mdl::IOneShotTimer> remoteRepopulation_;
  // A local row's status subscription by its channel's id; a call counts
  // while it has an entry here.
  std::map<std::wstring, mdl::ILocalCallChannel::ChannelSignal::Connection> callConnections_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  std::vector<boost::signals2::scoped_connection> viewConnections_;
};

}  // namespace gui
