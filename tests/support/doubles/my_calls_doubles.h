#pragma once
// Doubles of what the my-calls manager stands on until the server-controlled
// calls land: the dialog-list subscription and the HTTP calls.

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

namespace doubles {

// The subscription: the addresses it was started with, and the dialogs the
// test reports.
struct RemoteCallManagerDouble : mdl::IRemoteCallManager {
  void Start(const resip::Uri& callList) override {
    std::ostringstream text;
    callList.encode(text);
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
  void Report(const boost::shared_ptr<RemoteCallDouble>& call) {
    calls.push_back(call);
    created(call);
  }
  void End(const boost::shared_ptr<RemoteCallDouble>& call) {
    calls.erase(std::remove(calls.begin(), calls.end(), call), calls.end());
    terminated(call);
  }

  std::vector<std::string> starts;
  int stops = 0;
  RemoteCalls calls;
  RemoteCallSignal created;
  RemoteCallSignal terminated;
};

struct HttpCallDouble : mdl::IHttpCallChannel {
  std::wstring GetHttpCallId() const override { return httpCallId; }
  mdl::IRemoteCallChannel::Ptr GetRemoteCallChannel() const override { return remote; }
  void SetRemoteCallChannel(const mdl::IRemoteCallChannel::Ptr& call) override { remote = call; }
  std::wstring GetCallId() const override { return remote ? remote->GetId() : httpCallId; }
  void Stop() override { ++stops; }

  // How it was made: "placed <target> <device> <answer place> <call id>" or
  // "remote <party> <dialog>".
  std::string made;
  std::wstring party;
  std::wstring httpCallId;
  mdl::IRemoteCallChannel::Ptr remote;
  int stops = 0;
};

struct HttpCallFactoryDouble : mdl::IHttpCallFactory {
  mdl::IHttpCallChannel::Ptr CreatePlacedCall(mdl::IUserAccount&, const std::wstring& target,
                                              const std::shared_ptr<mdl::Contact>& contact,
                                              const std::wstring& deviceId, const std::wstring& answerPlace,
                                              const std::wstring& callId) override {
    auto call = boost::make_shared<HttpCallDouble>();
    call->made = "placed " + brisol::WideToUtf8(target) + " " + brisol::WideToUtf8(deviceId) + " " +
                 brisol::WideToUtf8(answerPlace) + " " + brisol::WideToUtf8(callId);
    call->party = contact ? contact->GetRemoteId().GetAddress() : std::wstring();
    call->httpCallId = callId;
    made.push_back(call);
    return call;
  }
  mdl::IHttpCallChannel::Ptr CreateFromRemoteCall(mdl::IUserAccount&, const std::wstring& party,
                                                  const std::shared_ptr<mdl::Contact>& contact,
                                                  const mdl::IRemoteCallChannel::Ptr& remoteCall) override {
    auto call = boost::make_shared<HttpCallDouble>();
    call->made = "remote " + brisol::WideToUtf8(party) + " " + brisol::WideToUtf8(remoteCall->GetId());
    call->party = contact ? contact->GetRemoteId().GetAddress() : std::wstring();
    mdl::IRemoteCallChannel::Params params;
    remoteCall->GetLocalTargetParams(params);
    call->httpCallId = params[L"brisol-cti-initial-callid"];
    made.push_back(call);
    return call;
  }
  std::vector<boost::shared_ptr<HttpCallDouble>> made;
};

}  // namespace doubles
