#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "engine/call/ilocal_call_channel.h"
#include "engine/webquery/javascript_query_result.h"

namespace mdl {

class IUserAccount;
class ListContact;

// "callAPI": the user's calls on this device. "Get" describes one call
// ("callId") or all ({"calls": [...]}, {} without calls); "Post" places a
// call to "remoteParty" (percent-decoded; "bypassDiversion" "true" adds
// the server's diversion bypass); "Put" acts on "callId" ("action" hold,
// resume, terminate, answer, park, transfer, attendedtransfer,
// transfertoVoicemail); "Delete" hangs "callId" up. A party the contact
// list knows is called and transferred to as the list names them; a call
// that came through an attendant group is transferred by the server. What
// the call then does is told by the call events, not by the answer. GUI
// thread.
class CallHandler : public IQueryHandler {
 public:
  // The signed-in account, or null; asked at every query.
  explicit CallHandler(std::function<IUserAccount*()> account);

  JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override;

  // One call's JSON object, as "Get" answers it; without the account its
  // counterpart on all devices ("remoteCallId") is not known.
  static boost::property_tree::wptree channelToJson(const ILocalCallChannel::Ptr& channel, IUserAccount* account);
  // The contact of the account's list whose presence has the address the
  // text names ("sip:" put in front when missing), or null: the search
  // results first, then the local contacts.
  static boost::shared_ptr<ListContact> findContact(IUserAccount& account, const std::wstring& dialText);
  // Whether a transfer of the call goes through the server: a camped-on
  // call, or one that came through an attendant group ("x-attendant-group"
  // of its counterpart on all devices).
  static bool IsServerTransfer(const ILocalCallChannel& channel, IUserAccount& account);

 private:
  std::vector<ILocalCallChannel::Ptr> getCalls() const;
  ILocalCallChannel::Ptr findCall(const std::wstring& id) const;
  // Whether a call was made (false when signed out, without an address, or
  // when the call manager makes none now, as without a sound device).
  bool doCallCreate(const std::wstring& dialText, bool bypassDiversion);
  void transferCall(const std::wstring& id, const std::wstring& target, bool toVoicemail, bool bypassDiversion);
  void doAttendedTransferCall(const std::wstring& id, const std::wstring& toId);
  JavascriptQueryResult Put(const boost::property_tree::wptree& event);

  std::function<IUserAccount*()> account_;
};

}  // namespace mdl
