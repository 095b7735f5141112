/*
 * Chooses between a request tied to the account and a plain one by comparing the URL's origin with
 * the server's, and wraps such a request so that one callback hears its outcome. ServerGet owns
 * the request together with its two signal connections, so all three go when it is deleted.
 */
#include "engine/contact/server_request.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "engine/account/iuser_account.h"
#include "engine/http/http_request.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

namespace {

std::wstring Origin(const std::wstring& url) {
  std::wstring scheme, host, rest;
  return brisol::SplitHttpUrl(url, scheme, host, rest) ? scheme + L"://" + host : std::wstring();
}

bool IsServers(IUserAccount& account, const std::wstring& url) {
  const std::wstring origin = Origin(url);
  // Without this check an unreadable URL would equal an unset server address, both origins being
  // empty, and would count as the server's.
  if (origin.empty()) return false;
  ISettingsManager* settings = account.GetSettingsManager();
  const std::wstring address = settings ? settings->GetString(L"/server/address", L"") : std::wstring();
  if (Origin(address) == origin) return true;
  const boost::shared_ptr<IRemoteSettings> remote = account.GetRemoteSettings();
  return remote && Origin(remote->GetServerBaseUrl(address)) == origin;
}

}  // namespace

std::unique_ptr<IHttpRequest> MakeServerRequest(IUserAccount& account, const std::wstring& url) {
  if (IsServers(account, url)) {
    return std::make_unique<MemHttpRequest>(account, url, MemHttpRequest::SuccessCallback(),
                                            MemHttpRequest::FailureCallback());
  }
  IEngine* engine = account.GetEngine();
  // The plain request gets no account, just the HTTP manager, which is an empty pointer when there
  // is no engine.
  return std::make_unique<MemHttpRequest>(engine ? engine->GetHttpManagerImpl() : boost::shared_ptr<HttpManager>(),
                                          url);
}

std::unique_ptr<ServerGet> ServerGet::Start(IUserAccount& account, const std::wstring& url,
                                            std::function<void(bool)> done) {
  try {
    auto get = std::unique_ptr<ServerGet>(new ServerGet());
    get->request_ = MakeServerRequest(account, url);
    // Both signals are connected before Get, so an outcome reported during the call is heard too.
    get->completed_ = get->request_->ConnectOnSuccess([done](long) { done(true); });
    get->failed_ = get->request_->ConnectOnFailure([done](int, long) { done(false); });
    get->request_->Get();
    return get;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"Can't fetch " << url << L": " << brisol::Utf8ToWide(e.what());
    return nullptr;
  }
}

}  // namespace mdl
