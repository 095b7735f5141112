/*
 * Maps a domain to its collaboration organisation id from the last good credentials, and asks for
 * new ones when the domain is not among them. Results arrive through the signal connected in Init,
 * so Init has to run before lookups can find anything. Listeners of updated_ learn that asking
 * again may now succeed.
 */
#include "collaboration/moxtra_details.h"

#include "brisolutils/log.h"
#include "collaboration/collab_services.h"
#include "collaboration/rudove_loader.h"
#include "engine/remote_settings/iremote_settings.h"

namespace gui {

namespace {
brisol::LogChannel s_moxtraDetailsLog(L"rudove");
}

MoxtraDetails::MoxtraDetails(const CollabServices& services) : services_(services) {}

void MoxtraDetails::Init() {
  const boost::shared_ptr<mdl::moxtra::IMoxtra> access = services_.moxtra ? services_.moxtra() : nullptr;
  if (!access) return;
  // Connected before the fetch, so a result delivered during FetchAccessToken is not missed.
  resultConnection_ = access->ConnectResult(
      [this](const boost::shared_ptr<mdl::moxtra::IMoxtra>&, const mdl::moxtra::IMoxtra::Result& r) {
        OnMoxtraCredsFetchCompleted(r);
      });
  access->FetchAccessToken();
}

boost::signals2::connection MoxtraDetails::ConnectOnCredentialsUpdated(const UpdatedSignal::slot_type& slot) {
  return updated_.connect(slot);
}

std::wstring MoxtraDetails::GetOrgidForDomain(const std::wstring& domain) {
  if (!domain.empty()) {
    const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
    if (remote && domain == remote->GetDomain(L"")) return std::wstring();
    if (domain == L"internal" || domain == L"fnr") return std::wstring();
  }
  // Before the first good result a lookup starts no fetch of its own.
  if (!lastGood_.hasToken && !lastGood_.hasCredentials) return std::wstring();
  const auto& organisations = lastGood_.credentials.linkedOrganisations;
  const auto found = organisations.find(domain);
  if (found != organisations.end()) {
    pendingFetches_.erase(domain);
    return found->second;
  }
  BLOG_DEBUG(s_moxtraDetailsLog) << L"No collaboration organisation for the domain " << domain;
  const long long now = services_.nowMs ? services_.nowMs() : 0;
  const auto pending = pendingFetches_.find(domain);
  // Limits fetches per domain: after one at 1000, lookups up to and including 1000 + kThrottleMs
  // return empty, and the next later one fetches again. A clock that went back counts as still
  // waiting.
  if (pending != pendingFetches_.end()) {
    const long long since = now - pending->second;
    if (since < 0 || since <= kThrottleMs) return std::wstring();
    pendingFetches_.erase(pending);
  }
  const boost::shared_ptr<mdl::moxtra::IMoxtra> access = services_.moxtra ? services_.moxtra() : nullptr;
  if (!access) return std::wstring();
  BLOG_INFO(s_moxtraDetailsLog) << L"Fetching collaboration token and credentials for the domain " << domain;
  pendingFetches_[domain] = now;
  access->FetchAccessToken();
  return std::wstring();
}

void MoxtraDetails::OnMoxtraCredsFetchCompleted(const mdl::moxtra::IMoxtra::Result& result) {
  if (!IsGoodResult(result)) {
    BLOG_INFO(s_moxtraDetailsLog) << L"Collaboration credentials are not set";
    return;
  }
  // Stored before the signal, so a slot that calls GetOrgidForDomain sees the new result; a bad
  // result leaves the earlier one in use.
  lastGood_ = result;
  updated_();
}

}  // namespace gui
