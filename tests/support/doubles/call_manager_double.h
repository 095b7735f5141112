/*
 * Replaces the two call managers and a remote call with objects whose answers are public fields.
 * Creating a call yields a null pointer and leaves only a trace, a counter or the target's
 * address, so the code under test has to cope with no channel coming back. The my-calls double
 * keeps a real list: Start and End change it first and raise their signal after. Details of a
 * remote call are optionals that pass through a single copy helper, so a field left unset reads as
 * "not known".
 */
#pragma once
// Test doubles of the GUI-side call manager and the my-calls manager.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/call/icall_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/contact/remote_id.h"
#include "resip/name_addr.h"
#include "resip/uri.h"

namespace doubles {

struct CallManagerDouble : mdl::ICallManager {
  // Hands out the member itself, so a test can read afterwards what the code changed in it, or
  // preset it.
  mdl::NextCallOptions& GetNextCallOptions() override { return options; }
  CallCreatedSignal::Connection ConnectCallCreated(const CallCreatedSignal::Slot& slot) override {
    return created.Connect(slot);
  }
  boost::shared_ptr<mdl::ILocalCallChannel> Create(const resip::NameAddr&) override {
    // Counts the attempt but does not raise `created`; a test that wants the notification fires
    // it.
    ++creates;
    return {};
  }
  bool IsCallingWithOtherDevice() const override { return otherDevice; }
  std::vector<std::pair<std::wstring, std::wstring>> GetAnswerPlaces() const override { return {}; }
  mdl::NextCallOptions options;
  CallCreatedSignal created;
  int creates = 0;
  bool otherDevice = false;
};

// Places no call, but says where each would have gone.
struct PlacingCallManagerDouble : CallManagerDouble {
  boost::shared_ptr<mdl::ILocalCallChannel> Create(const resip::NameAddr& target) override {
    placed.push_back(resip::Data::from(target.uri()).str());
    return nullptr;
  }
  std::vector<std::string> placed;
};

// A number of a card of the fake server's dave@example.org (his work
// number, link 0, and his mobile, link 1) clicked: without a transfer
// waiting it is called; a call waiting for its target goes there blind.
struct CardNumberCase {
  // Each case fills one of `placed` and `transferred`; the empty one says that nothing is expected
  // to go that way.
  const char* name;
  bool transferWaiting;
  std::size_t link;
  std::vector<std::string> placed;
  std::vector<std::wstring> transferred;
};
inline std::vector<CardNumberCase> CardNumberCases() {
  // The first case takes link 1, the mobile, and expects a placed address; the second takes link
  // 0, the work number, and expects a transfer record.
  return {{"no transfer waiting: a call", false, 1, {"sip:+46702000000@example.org"}, {}},
          {"a call waits for its target: it goes there", true, 0, {}, {L"TransferTo:+46101000000@example.org:00110"}}};
}

// A dialog of the list: what the test sets, and its two notifications.
struct RemoteCallDouble : mdl::IRemoteCallChannel {
  // The parameter hides the member of the same name: inside the parentheses `id` is the parameter,
  // which is moved into the member.
  explicit RemoteCallDouble(std::wstring id) : id(std::move(id)) {}
  std::wstring GetId() const override { return id; }
  bool GetDialogState(unsigned& out) const override { return Copy(state, out); }
  bool GetDialogEvent(unsigned& out) const override { return Copy(event, out); }
  bool GetDialogCode(int& out) const override { return Copy(code, out); }
  bool GetDialogDuration(int& out) const override { return Copy(duration, out); }
  std::wstring GetDeviceCallId() const override { return deviceCallId; }
  bool GetFromIdentity(mdl::RemoteId& out) const override { return Copy(from, out); }
  bool GetToIdentity(mdl::RemoteId& out) const override { return Copy(to, out); }
  bool IsFromInternal() const override { return fromInternal; }
  bool IsToInternal() const override { return toInternal; }
  std::wstring GetInfo() const override { return info; }
  bool GetHistoryNote(HistoryNote& out) const override { return Copy(history, out); }
  bool GetReferredBy(resip::Uri& out) const override { return Copy(referredBy, out); }
  bool IsCallingPartyUser() const override { return callingPartyUser; }
  std::wstring GetFromAnswerPlace() const override { return fromAnswerPlace; }
  std::wstring GetToAnswerPlace() const override { return toAnswerPlace; }
  void GetLocalTargetParams(Params& out) const override { out = localParams; }
  void GetRemoteTargetParams(Params& out) const override { out = remoteParams; }
  std::wstring GetStateText() const override { return stateText; }
  std::wstring GetCallId() const override { return id; }
  bool IsLocalCall() const override { return localCall; }
  bool IsOnOwnAnswerPlace() const override { return ownAnswerPlace; }
  bool CanPickUp() const override { return canPickUp; }
  bool IsPickupEarlyOnly() const override { return false; }
  // Clears both texts, so a caller that reuses its strings doesn't keep old tags.
  void GetPickupTags(std::wstring& toTag, std::wstring& fromTag) const override { toTag.clear(), fromTag.clear(); }
  // Counts without asking `canPickUp`, so a pick-up the code should have held back shows up too.
  void PickUp() override { ++pickUps; }
  NotifySignal::Connection ConnectOnUpdated(const NotifySignal::Slot& slot) override { return updated.Connect(slot); }
  NotifySignal::Connection ConnectOnEnded(const NotifySignal::Slot& slot) override { return ended.Connect(slot); }

  template <class T>
  static bool Copy(const std::optional<T>& value, T& out) {
    // An unset value leaves `out` as the caller had it: with `out` at 7 and nothing set, it stays
    // 7 and the result is false; with 2 set, `out` becomes 2 and the result is true.
    if (value) out = *value;
    return value.has_value();
  }

  std::wstring id;
  std::optional<unsigned> state;
  std::optional<unsigned> event;
  std::optional<int> code;
  std::optional<int> duration;
  std::wstring deviceCallId;
  std::optional<mdl::RemoteId> from;
  std::optional<mdl::RemoteId> to;
  bool fromInternal = false;
  bool toInternal = false;
  std::wstring info;
  bool callingPartyUser = false;
  std::optional<HistoryNote> history;
  std::optional<resip::Uri> referredBy;
  std::wstring fromAnswerPlace;
  std::wstring toAnswerPlace;
  Params localParams;
  Params remoteParams;
  // Independent of `state`, which starts unset: a new double has this text while GetDialogState
  // returns false.
  std::wstring stateText = L"Connected";
  bool localCall = false;
  bool ownAnswerPlace = false;
  bool canPickUp = false;
  int pickUps = 0;
  NotifySignal updated;
  NotifySignal ended;
};

struct MyCallsManagerDouble : mdl::IMyCallsManager {
  // Refers to the live list, so a loop over it must not call Start or End.
  const RemoteCalls& GetRemoteCalls() const override { return calls; }
  RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) override {
    return created.Connect(slot);
  }
  RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  RemoteCallSignal::Connection ConnectRemoteCallUpdated(const RemoteCallSignal::Slot& slot) override {
    return updated.Connect(slot);
  }
  HttpCallSignal::Connection ConnectOnHttpCallCreated(const HttpCallSignal::Slot& slot) override {
    return httpCreated.Connect(slot);
  }
  HttpCallSignal::Connection ConnectOnHttpCallRemoved(const HttpCallSignal::Slot& slot) override {
    return httpRemoved.Connect(slot);
  }
  HttpCalls GetHttpCalls() const override { return httpCalls; }
  // Asked for nothing here: the placed calls' doubles are the tests' own.
  boost::shared_ptr<mdl::IHttpCallChannel> CreateHttpChannel(const resip::NameAddr&, const std::wstring&,
                                                             const std::wstring&) override {
    return {};
  }
  // Refuses each request and raises no `setupDone`.
  bool RequestRemoteCall(const resip::NameAddr&, const resip::NameAddr&) override { return false; }
  SetupDoneSignal::Connection ConnectOnRemoteCallSetupRequestDone(const SetupDoneSignal::Slot& slot) override {
    return setupDone.Connect(slot);
  }
  mdl::IRemoteCallChannel::Ptr Start(const std::wstring& id) {
    // Returned as the interface, so a test that wants to set the double's fields has to cast. The
    // shared_ptr remembers the type it was made from and deletes it as that.
    auto call = boost::shared_ptr<mdl::IRemoteCallChannel>(new RemoteCallDouble(id));
    // Added before the signal, so a slot that reads GetRemoteCalls finds the new call.
    calls.push_back(call);
    created(call);
    return call;
  }
  void End(const mdl::IRemoteCallChannel::Ptr& call) {
    // Compares pointers, so the very object is removed, not another call with the same id. A call
    // that isn't listed leaves the list alone, but `terminated` is still raised. The call's own
    // `ended` signal is left to the test.
    calls.erase(std::remove(calls.begin(), calls.end(), call), calls.end());
    terminated(call);
  }
  RemoteCalls calls;
  RemoteCallSignal created;
  RemoteCallSignal terminated;
  RemoteCallSignal updated;
  HttpCalls httpCalls;
  HttpCallSignal httpCreated;
  HttpCallSignal httpRemoved;
  SetupDoneSignal setupDone;
};

}  // namespace doubles
