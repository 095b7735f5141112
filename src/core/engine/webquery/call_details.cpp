#include "engine/webquery/call_details.h"

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/name_addr.h"
#include "resip/parse_exception.h"
#include "sip_manager/session.h"

namespace mdl {

namespace {

bool NamesThisCall(const ILocalCallChannel& channel, const IRemoteCallChannel& remote) {
  for (const std::wstring& id : {remote.GetCallId(), remote.GetId()}) {
    if (!id.empty() && channel.MatchesCallId(id)) return true;
  }
  IRemoteCallChannel::Params params;
  for (int side = 0; side < 2; ++side) {
    if (side == 0) {
      remote.GetLocalTargetParams(params);
    } else {
      remote.GetRemoteTargetParams(params);
    }
    const auto initial = params.find(L"initial-call-id");
    if (initial != params.end() && !initial->second.empty() && channel.MatchesCallId(initial->second)) return true;
  }
  return false;
}

}  // namespace

IRemoteCallChannel::Ptr CallDetails::RemoteCallOf(const ILocalCallChannel& channel, IUserAccount& account) {
  IMyCallsManager* calls = account.GetMyCallsManager();
  if (!calls) return nullptr;
  for (const IRemoteCallChannel::Ptr& remote : calls->GetRemoteCalls()) {
    if (remote && NamesThisCall(channel, *remote)) return remote;
  }
  return nullptr;
}

std::wstring CallDetails::RemoteCallIdOf(const ILocalCallChannel& channel, IUserAccount& account) {
  const IRemoteCallChannel::Ptr remote = RemoteCallOf(channel, account);
  return remote ? remote->GetId() : std::wstring();
}

bool CallDetails::IsParkAllowed(const ILocalCallChannel& channel, IUserAccount& account) {
  const boost::shared_ptr<IRemoteSettings> remote = account.GetRemoteSettings();
  const std::wstring uri = remote ? remote->GetParkUri() : std::wstring();
  if (uri.empty()) return false;
  const boost::shared_ptr<Session> session = channel.GetSession();
  if (session && session->GetRecordingSupport() == 2) return false;
  try {
    const resip::NameAddr server{resip::Data(brisol::WideToUtf8(uri))};
    if (channel.GetRemoteNameAddr().uri() == server.uri()) return false;
  } catch (const resip::BaseException&) {
    return false;
  }
  return channel.CanTransfer();
}

CallDetails CallDetails::Of(const ILocalCallChannel& channel, IUserAccount* account) {
  CallDetails details;
  if (account) {
    details.remoteCallId = RemoteCallIdOf(channel, *account);
    details.parkAllowed = IsParkAllowed(channel, *account);
  }
  details.originalCallId = channel.GetOriginalCallId();
  details.diversionReason = channel.GetDiversionReason();
  if (const boost::shared_ptr<Session> session = channel.GetSession()) {
    details.ctiCallId = brisol::Utf8ToWide(session->GetCtiCallId());
    if (const std::optional<resip::NameAddr>& diversion = session->GetFirstDiversion()) {
      try {
        details.divertedBy.emplace(*diversion, false);
      } catch (const std::exception&) {
        // A diversion that names nobody is left out, as one that does not read.
      }
    }
  }
  return details;
}

}  // namespace mdl
