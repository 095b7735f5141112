/*
 * Lets a test drive both sides of the manager and see what it did. Report and End change the list
 * of remote calls and then raise the matching signal, while Start, Stop and SetupRemoteCall only
 * leave a record. When the manager asks the factory for an HTTP call, it gets a new HttpCallDouble
 * that carries a text telling how it was made, and the factory keeps the same object in `made` for
 * the test. A remote call and its HTTP call are linked through SetRemoteCallChannel, which changes
 * the id the HTTP call answers with.
 */
#pragma once
// Doubles of what the my-calls manager stands on: the dialog-list
// subscription and the HTTP calls.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/contact/contact.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/mycalls/iremote_call_manager.h"
#include "resip/uri.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"

namespace doubles {

// The subscription: the addresses it was started with, and the dialogs the
// test reports.
struct RemoteCallManagerDouble : mdl::IRemoteCallManager {
  void Start(const resip::Uri& callList) override {
    std::ostringstream text;
    callList.encode(text);
    // One entry for each start, so a restart with another address shows up as a second entry. No
    // call is reported in return; the test does that with Report.
    starts.push_back(text.str());
  }
  void Stop() override { ++stops; }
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
  bool SetupRemoteCall(const resip::NameAddr& phone, const resip::NameAddr& called) override {
    std::ostringstream text;
    // Only the URIs are written, without display names: phone "sip:10@host" and called
    // "sip:20@host" give "sip:10@host sip:20@host".
    phone.uri().encode(text);
    text << " ";
    called.uri().encode(text);
    setups.push_back(text.str());
    // Says only that the request was taken. Its completion is a separate step, for which the test
    // raises `setupDone`.
    return true;
  }
  SetupDoneSignal::Connection ConnectOnRemoteCallSetupRequestDone(const SetupDoneSignal::Slot& slot) override {
    return setupDone.Connect(slot);
  }
  void Report(const boost::shared_ptr<RemoteCallDouble>& call) {
    // Listed before the signal, so a slot that calls GetRemoteCalls finds the new call. There is
    // no check for duplicates: a call reported twice is in the list twice.
    calls.push_back(call);
    created(call);
  }
  void End(const boost::shared_ptr<RemoteCallDouble>& call) {
    // Removes each entry equal to this pointer before the signal goes out, so a slot no longer
    // finds the call. For a call that was not listed the erase does nothing and the signal is
    // still raised.
    calls.erase(std::remove(calls.begin(), calls.end(), call), calls.end());
    terminated(call);
  }

  std::vector<std::string> starts;
  // "<phone> <called>" of each click-to-call request.
  std::vector<std::string> setups;
  SetupDoneSignal setupDone;
  int stops = 0;
  RemoteCalls calls;
  RemoteCallSignal created;
  RemoteCallSignal terminated;
  RemoteCallSignal updated;
};

struct HttpCallDouble : LocalCallChannelDoubleOf<mdl::IHttpCallChannel> {
  int ResumeParkedCall(const RegisteredDevice&) override { return 1; }
  int MoveCall(const RegisteredDevice& device) override {
    moves.push_back(device);
    return 1;
  }
  void PickUp() override { ++pickUps; }
  bool IsPlacedByClient() const override { return false; }
  std::wstring GetInitialCallId() const override { return httpCallId; }
  std::wstring GetRemoteDeviceCallId() const override { return {}; }
  mdl::IRemoteCallChannel::Ptr GetRemoteCallChannel() const override { return remote; }
  void SetRemoteCallChannel(const mdl::IRemoteCallChannel::Ptr& call) override { remote = call; }
  CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& s) override {
    return callState.Connect(s);
  }
  std::wstring GetExtraInfo() const override { return {}; }
  boost::shared_ptr<mdl::callcontrol::ICallControlManager> GetCallControlManager() const override { return {}; }
  std::wstring GetSelectedDevice() const override { return selectedDevice; }
  std::wstring GetDestination() const override { return {}; }
  // The same answer whatever Move or SetState did; a listener learns of another call state only
  // from `callState`, which the test raises.
  CallState GetCallState() const override { return Idle; }
  std::wstring GetCTICallId() const override { return GetCallId(); }
  bool HasCTICallId(const std::wstring& callId) const override { return callId == GetCallId(); }
  // The remote call's id takes over as soon as one is linked. With `httpCallId` "a1" and a remote
  // call "d7" the answer changes from "a1" to "d7", and HasCTICallId then accepts "d7" and no
  // longer "a1". GetInitialCallId stays "a1".
  std::wstring GetCallId() const override { return remote ? remote->GetId() : httpCallId; }
  bool IsConference() const override { return conference; }
  // Replaces the base double's answer, so setting `parkState` has no effect on this kind of call.
  bool GetParkState() const override { return false; }
  bool IsInTransferMode() const override { return false; }
  // Counted here, where the base double ignores it, so a test can check that a call was stopped,
  // and how often.
  void Stop() override { ++stops; }

  // How it was made: "placed <target> <device> <answer place> <call id>" or
  // "remote <party> <dialog>".
  std::string made;
  std::wstring party;
  std::wstring httpCallId;
  mdl::IRemoteCallChannel::Ptr remote;
  int stops = 0;
  std::vector<RegisteredDevice> moves;
  int pickUps = 0;
  std::wstring selectedDevice;
  bool conference = false;
  CallStateSignal callState;
};

struct HttpCallFactoryDouble : mdl::IHttpCallFactory {
  mdl::IHttpCallChannel::Ptr CreatePlacedCall(mdl::IUserAccount&, const std::wstring& target,
                                              const std::shared_ptr<mdl::Contact>& contact,
                                              const std::wstring& deviceId, const std::wstring& answerPlace,
                                              const std::wstring& callId) override {
    auto call = boost::make_shared<HttpCallDouble>();
    // Parts are joined by single spaces and empty ones are not left out: target "101", device
    // "d1", no answer place and id "c1" give "placed 101 d1  c1", with two spaces before the id.
    call->made = "placed " + brisol::WideToUtf8(target) + " " + brisol::WideToUtf8(deviceId) + " " +
                 brisol::WideToUtf8(answerPlace) + " " + brisol::WideToUtf8(callId);
    // Without a contact the party stays empty; the dialled target is then found only in `made`.
    call->party = contact ? contact->GetRemoteId().GetAddress() : std::wstring();
    call->httpCallId = callId;
    made.push_back(call);
    return call;
  }
  mdl::IHttpCallChannel::Ptr CreateFromRemoteCall(mdl::IUserAccount&, const std::wstring& party,
                                                  const std::shared_ptr<mdl::Contact>& contact,
                                                  const mdl::IRemoteCallChannel::Ptr& remoteCall) override {
    auto call = boost::make_shared<HttpCallDouble>();
    // `remoteCall` is used without a check and must not be null.
    call->made = "remote " + brisol::WideToUtf8(party) + " " + brisol::WideToUtf8(remoteCall->GetId());
    call->party = contact ? contact->GetRemoteId().GetAddress() : std::wstring();
    mdl::IRemoteCallChannel::Params params;
    remoteCall->GetLocalTargetParams(params);
    // The id comes from the dialog's target parameters and not from its own id. `remote` is not
    // set here, so GetCallId gives this value until the caller links the remote call.
    call->httpCallId = params[L"brisol-cti-initial-callid"];
    made.push_back(call);
    return call;
  }
  // Shares ownership, so a test can still examine a call after the manager has let go of it.
  std::vector<boost::shared_ptr<HttpCallDouble>> made;
};

}  // namespace doubles
