/*
 * Lists the user's calls on other devices and picks one of them up, as a page asks.
 * RemoteCallHandler reads the request and talks to an IRemoteCallSource, and
 * MyCallsRemoteCallSource fills that role from the calls manager. The two share an order of calls:
 * GetRemoteCalls comes first, and the index given to Pickup is a place in the list it returned.
 */
#include "engine/webquery/remote_call_handler.h"

#include <stdexcept>

#include <boost/property_tree/ptree.hpp>

#include "engine/call/imy_calls_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/rest/account_service_events.h"

namespace sdk::rest {

namespace {

using RemoteTree = boost::property_tree::wptree;

const wchar_t* Flag(bool value) { return value ? L"true" : L"false"; }

RemoteTree CallToJson(const RemoteCallView& call) {
  RemoteTree tree;
  tree.put(L"callId", call.callId);
  tree.put(L"fromDisplayName", call.fromDisplayName);
  tree.put(L"fromNumber", call.fromNumber);
  tree.put(L"fromInternal", Flag(call.fromInternal));
  tree.put(L"toDisplayName", call.toDisplayName);
  tree.put(L"toNumber", call.toNumber);
  tree.put(L"toInternal", Flag(call.toInternal));
  tree.put(L"isLocalCall", Flag(call.isLocalCall));
  tree.put(L"isOwnDevice", Flag(call.isOwnDevice));
  tree.put(L"fromAnswerPlace", call.fromAnswerPlace);
  tree.put(L"toAnswerPlace", call.toAnswerPlace);
  tree.put(L"pickupState", Flag(call.canPickup));
  tree.put(L"info", call.info);
  return tree;
}

}  // namespace

MyCallsRemoteCallSource::MyCallsRemoteCallSource(std::function<mdl::IMyCallsManager*()> calls)
    : calls_(std::move(calls)) {}

MyCallsRemoteCallSource::~MyCallsRemoteCallSource() = default;

std::vector<RemoteCallView> MyCallsRemoteCallSource::GetRemoteCalls() {
  // Cleared before the manager is asked, so that without a manager a later Pickup finds no place
  // from an older list.
  read_.clear();
  std::vector<RemoteCallView> views;
  // Asked anew on each read and not stored, so a manager that has come or gone since is noticed.
  mdl::IMyCallsManager* calls = calls_ ? calls_() : nullptr;
  if (!calls) return views;
  for (const mdl::IRemoteCallChannel::Ptr& call : mdl::IMyCallsManager::RemoteCalls(calls->GetRemoteCalls())) {
    if (!call) continue;
    RemoteCallView view;
    view.callId = call->GetId();
    mdl::RemoteId party;
    // `party` serves both sides and is read only after a true return. An unknown callee thus keeps
    // empty fields and does not show the caller's.
    if (call->GetFromIdentity(party)) {
      view.fromDisplayName = party.GetDisplayName();
      view.fromNumber = party.GetNumberOrAddress();
    }
    view.fromInternal = call->IsFromInternal();
    if (call->GetToIdentity(party)) {
      view.toDisplayName = party.GetDisplayName();
      view.toNumber = party.GetNumberOrAddress();
    }
    view.toInternal = call->IsToInternal();
    view.info = call->GetInfo();
    view.isLocalCall = call->IsLocalCall();
    view.isOwnDevice = call->IsOnOwnAnswerPlace();
    view.fromAnswerPlace = call->GetFromAnswerPlace();
    view.toAnswerPlace = call->GetToAnswerPlace();
    view.canPickup = call->CanPickUp();
    views.push_back(std::move(view));
    // Added together with the view, and null calls are skipped for both, so place n in `read_` is
    // place n in the returned list.
    read_.push_back(call);
  }
  return views;
}

void MyCallsRemoteCallSource::Pickup(std::size_t index) {
  if (index >= read_.size()) throw std::out_of_range("no such remote call");
  // The lock keeps the channel alive through the checks and the pickup.
  const mdl::IRemoteCallChannel::Ptr call = read_[index].lock();
  if (!call) throw std::runtime_error("the remote call has ended");
  // The channel's own PickUp does nothing without its pick-up record, which
  // would answer the page a success for a call that never came here.
  if (!call->CanPickUp()) throw std::runtime_error("the remote call cannot be picked up");
  if (call->IsLocalCall()) throw std::runtime_error("the remote call is this client's own");
  call->PickUp();
}

RemoteCallHandler::RemoteCallHandler(IRemoteCallSource& source) : source_(source) {}

mdl::JavascriptQueryResult RemoteCallHandler::handleRequest(const RemoteTree& query) {
  const boost::optional<std::wstring> requestType = query.get_optional<std::wstring>(L"requestType");
  if (!requestType) return mdl::JavascriptQueryResult(1, L"Invalid Query");
  if (*requestType == L"Get") {
    try {
      RemoteTree list;
      // In a property tree, children with empty keys are the elements of an array.
      for (const RemoteCallView& call : source_.GetRemoteCalls()) list.push_back(std::make_pair(L"", CallToJson(call)));
      // Answered with a fixed text because a property tree cannot tell an empty array from an
      // empty value.
      if (list.empty()) return mdl::JavascriptQueryResult(std::wstring(L"{}\n"));
      RemoteTree answer;
      answer.add_child(L"remoteCalls", list);
      return mdl::JavascriptQueryResult(AccountServiceEvents::ToJson(answer));
    } catch (const std::exception&) {
      return mdl::JavascriptQueryResult(1, L"Internal error");
    }
  }
  if (*requestType == L"Put") {
    const boost::optional<std::wstring> id = query.get_optional<std::wstring>(L"event.callId");
    if (!id) return mdl::JavascriptQueryResult(2, L"Invalid Query: callId param is required");
    try {
      // Reading the list again fills the source's places for the Pickup below; an index from an
      // earlier "Get" might name another call.
      const std::vector<RemoteCallView> calls = source_.GetRemoteCalls();
      for (std::size_t index = 0; index < calls.size(); ++index) {
        if (calls[index].callId != *id) continue;
        source_.Pickup(index);
        return mdl::JavascriptQueryResult(std::wstring());
      }
    } catch (const std::exception&) {
      // Whatever Pickup throws, such as for a call that has ended, ends up as this one answer; the
      // reason is not passed on.
      return mdl::JavascriptQueryResult(1, L"Internal error");
    }
    // Reached only when no call has the id, so code 3 tells an unknown call from the missing
    // parameter's code 2.
    return mdl::JavascriptQueryResult(3, L"Didnt find call with specified call id");
  }
  return mdl::JavascriptQueryResult(1, L"Invalid Query: unknown request type");
}

}  // namespace sdk::rest
