/*
 * Keeps the latest collaboration credentials and answers from them which organisation belongs to a
 * domain. FetchMoxtraCreds connects to the results and asks for a token; a complete result is
 * stored and announced through changed_. GetOrgidForDomain reads the stored result and, for a
 * domain it lacks, starts another fetch at a limited rate. Its caller gets an empty string then
 * and can ask again after the change signal.
 */
#include "calls/services/moxtra_details.h"

#include <boost/bind/bind.hpp>
#include <wx/datetime.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/account/iuser_account.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/iapp_services.h"

namespace gui {
namespace {

// The account's collaboration access; null (and said why) while there is
// no application, account or access object: a window built then has
// nothing to fetch.
boost::shared_ptr<mdl::moxtra::IMoxtra> TheAccountsMoxtra() {
  mdl::IAppServices* app = GetAppServices();
  mdl::IUserAccount* account = app != nullptr ? app->GetUserAccount() : nullptr;
  boost::shared_ptr<mdl::moxtra::IMoxtra> moxtra = account != nullptr ? account->GetMoxtra() : nullptr;
  if (!moxtra) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"MoxtraCreds no collaboration access to fetch from";
  }
  return moxtra;
}

}  // namespace

// The connection is bound to this object's plain pointer, so it must not outlive it.
MoxtraDetails::~MoxtraDetails() { credsFetchConnection.disconnect(); }

void MoxtraDetails::FetchMoxtraCreds() {
  using boost::placeholders::_1;
  using boost::placeholders::_2;
  if (const boost::shared_ptr<mdl::moxtra::IMoxtra> moxtra = TheAccountsMoxtra()) {
    // Connected before the fetch below, so that a result that comes at once is heard.
    credsFetchConnection = moxtra->ConnectResult(boost::bind(&MoxtraDetails::OnMoxtraCredsFetchCompleted, this, _1, _2));
  }
  // Asked afresh, as a listener may have let the account go meanwhile.
  if (const boost::shared_ptr<mdl::moxtra::IMoxtra> moxtra = TheAccountsMoxtra()) {
    moxtra->FetchAccessToken();
  }
}

void MoxtraDetails::OnMoxtraCredsFetchCompleted(const boost::shared_ptr<mdl::moxtra::IMoxtra>&,
                                                const mdl::moxtra::IMoxtra::Result& result) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"MoxtraCreds Fetch Completed";
  // An incomplete result leaves the previous one in use, and listeners are not told.
  if (!result.hasCredentials || !result.hasToken) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"MoxtraCreds Moxtra is not set";
    return;
  }
  result_ = result;
  hasResult_ = true;
  // Raised after the result is stored, so a listener that asks for an organisation reads the new
  // one.
  changed_();
}

// Reads the stored result alone and does not start a fetch.
std::wstring MoxtraDetails::GetOrganisationId(const std::wstring& domain) const {
  const auto& linked = result_.credentials.linkedOrganisations;
  const auto found = linked.find(domain);
  return found != linked.end() ? found->second : std::wstring();
}

std::wstring MoxtraDetails::GetOrgidForDomain(const std::wstring& domain) {
  // The program's own domain and these two names get an empty answer without a fetch. An empty
  // domain skips these checks and is looked up like any other.
  if (!domain.empty()) {
    mdl::IAppServices* app = GetAppServices();
    const mdl::IRemoteSettings* remote = app != nullptr ? app->GetRemoteSettings() : nullptr;
    if (remote != nullptr && domain == remote->GetDomain(L"")) return std::wstring();
    if (domain == L"internal" || domain == L"fnr") return std::wstring();
  }
  // The first fetch is the one Init started.
  if (!hasResult_) return std::wstring();
  const auto& linked = result_.credentials.linkedOrganisations;
  if (const auto found = linked.find(domain); found != linked.end()) {
    // Clears the mark, so that a domain missing from a later result can be fetched without
    // waiting.
    pendingFetches_.erase(domain);
    return found->second;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"MoxtraCreds no organisation for the domain " << domain;
  // nowMs_ takes the place of the system clock when it is set; both count in milliseconds.
  const long long now = nowMs_ ? nowMs_() : wxDateTime::Now().GetValue().GetValue();
  if (const auto pending = pendingFetches_.find(domain); pending != pendingFetches_.end()) {
    const long long since = now - pending->second;
    // A negative difference, as after the clock was set back, holds the fetch just like a recent
    // one.
    if (since < 0 || since <= kThrottleMs) return std::wstring();
    pendingFetches_.erase(pending);
  }
  if (const boost::shared_ptr<mdl::moxtra::IMoxtra> moxtra = TheAccountsMoxtra()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"MoxtraCreds fetching token and credentials for the domain " << domain;
    // Marked before fetching, so that a listener asking again during the fetch does not start
    // another. Without an access object no mark is set, and the next request tries again.
    pendingFetches_[domain] = now;
    moxtra->FetchAccessToken();
  }
  return std::wstring();
}

}  // namespace gui
