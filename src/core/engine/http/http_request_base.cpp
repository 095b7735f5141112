#include "engine/http/http_request_base.h"

#include <map>

#include <boost/any.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <curl/curl.h>
#include <curlpp/Easy.hpp>
#include <curlpp/Options.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/activation/activation_data.h"
#include "engine/http/http_manager.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {
namespace {

typedef curlpp::OptionTrait<long, CURLOPT_POSTREDIR> PostRedir;

static_assert(kHttpAnswerTooLong == CURLE_FILESIZE_EXCEEDED);

const long kDefaultTimeoutS = 120;
const long kConnectTimeoutS = 60;

boost::shared_ptr<HttpManager> ManagerOf(IUserAccount& account) {
  IEngine* engine = account.GetEngine();
  return engine ? engine->GetHttpManagerImpl() : boost::shared_ptr<HttpManager>();
}

// Without CURLOPT_NOSIGNAL libcurl ignores SIGPIPE around its own work and
// then puts the old handling back, process-wide; releasing a handle is such
// work, so a request dropped before it starts would change the signal's
// handling twice on the GUI thread. No option of ours needs signals (name
// look-ups run on libcurl's threaded resolver).
boost::shared_ptr<curlpp::Easy> MakeHandle() {
  auto handle = boost::make_shared<curlpp::Easy>();
  handle->setOpt(curlpp::options::NoSignal(true));
  return handle;
}

}  // namespace

const char* HttpRequestException::what() const noexcept {
  if (const std::string* message = boost::get_error_info<err_msg>(*this)) return message->c_str();
  return "mdl::HttpRequestException";
}

HttpRequestBase::HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url,
                                 const SuccessCallback& onSuccess, const FailureCallback& onFailure)
    : manager_(manager),
      onSuccess_(onSuccess),
      onFailure_(onFailure),
      url_(url),
      handle_(MakeHandle()) {}

HttpRequestBase::HttpRequestBase(IUserAccount& account, const std::wstring& url, const SuccessCallback& onSuccess,
                                 const FailureCallback& onFailure)
    : HttpRequestBase(ManagerOf(account), url, onSuccess, onFailure) {
  ISettingsManager& settings = *account.GetSettingsManager();
  if (settings.HasActivationTicket()) {
    if (!url_.has_parameter(L"t")) {
      const ActivationData activation = ParseActivationData(brisol::WideToUtf8(settings.GetActivationInfo()));
      url_.add_parameter(L"t", brisol::UrlEscape(activation.ticket, true));
    }
  } else {
    const boost::shared_ptr<IRemoteSettings> remote = account.GetRemoteSettings();
    std::wstring user = remote ? remote->GetUserAtDomain() : std::wstring();
    if (user.empty()) user = settings.GetString(L"/server/user-name");
    SetCredentials(user, settings.GetString(L"/server/user-pwd", L""));
  }
  SetCommonOptions();
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"Stripped Url = " << brisol::MaskCredentials(url_.base());
}

HttpRequestBase::HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url,
                                 const std::wstring& user, const std::wstring& password,
                                 const SuccessCallback& onSuccess, const FailureCallback& onFailure)
    : HttpRequestBase(manager, url, onSuccess, onFailure) {
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"Stripped Url = " << brisol::MaskCredentials(url_.base());
  SetCommonOptions();
  SetCredentials(user, password);
}

HttpRequestBase::HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url)
    : HttpRequestBase(manager, url, SuccessCallback(), FailureCallback()) {
  SetCommonOptions();
}

HttpRequestBase::~HttpRequestBase() {
  BLOG_TRACE(brisol::log_channel::httpmanager) << L"HttpRequestBase::~HttpRequestBase";
  if (const boost::shared_ptr<HttpManager> manager = manager_.lock()) manager->RemoveRequest(this);
}

IHttpRequest::SuccessSignal::Connection HttpRequestBase::ConnectOnSuccess(const SuccessSignal::Slot& slot) {
  return successSignal_.Connect(slot);
}

IHttpRequest::FailureSignal::Connection HttpRequestBase::ConnectOnFailure(const FailureSignal::Slot& slot) {
  return failureSignal_.Connect(slot);
}

IHttpRequest::DataSignal::Connection HttpRequestBase::ConnectOnData(const DataSignal::Slot& slot) {
  return dataSignal_.Connect(slot);
}

std::string HttpRequestBase::GetUrl() { return brisol::WideToUtf8(url_.str()); }

void HttpRequestBase::Get() {
  EnsureNotStarted("Get");
  handle_->setOpt(curlpp::options::HttpGet(true));
  Start("Get");
}

void HttpRequestBase::Put() {
  EnsureNotStarted("Put");
  handle_->setOpt(curlpp::options::CustomRequest("PUT"));
  SetBodyOptions();
  Start("Put");
}

void HttpRequestBase::Delete() {
  EnsureNotStarted("Delete");
  handle_->setOpt(curlpp::options::CustomRequest("DELETE"));
  Start("Delete");
}

void HttpRequestBase::Post() {
  EnsureNotStarted("Post");
  handle_->setOpt(curlpp::options::Post(true));
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"Stripped Url = " << brisol::MaskCredentials(url_.base());
  SetBodyOptions();
  Start("Post");
}

void HttpRequestBase::PostWithContentType(const std::wstring& contentType) {
  AddHeader(L"Content-Type: " + contentType);
  Post();
}

void HttpRequestBase::Search(const std::wstring& contentType) {
  EnsureNotStarted("Search");
  handle_->setOpt(curlpp::options::CustomRequest("SEARCH"));
  PostWithContentType(contentType);
}

void HttpRequestBase::AddHeader(const std::wstring& line) {
  EnsureNotStarted("AddHeader");
  headers_.push_back(brisol::WideToUtf8(line));
}

std::list<std::wstring> HttpRequestBase::GetHeaders() {
  std::list<std::wstring> lines;
  // Pending request lines were made UTF-8 here; received lines are taken
  // byte for byte, as HTTP has them.
  for (const std::string& line : headers_) {
    lines.push_back(IsStarted() ? brisol::Widen(line) : brisol::Utf8ToWide(line));
  }
  return lines;
}

void HttpRequestBase::SetTimeout(long seconds) {
  EnsureNotStarted("SetTimeout");
  handle_->setOpt(curlpp::options::Timeout(seconds));
}

void HttpRequestBase::SetFollowRedirects(bool follow) {
  EnsureNotStarted("SetFollowRedirects");
  handle_->setOpt(curlpp::options::FollowLocation(follow));
}

void HttpRequestBase::SetAuthentication(Authentication how) {
  EnsureNotStarted("SetAuthentication");
  switch (how) {
    case Authentication::Password:
      handle_->setOpt(curlpp::options::HttpAuth(CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM));
      break;
    case Authentication::PasswordNotInClear:
      handle_->setOpt(curlpp::options::HttpAuth(CURLAUTH_DIGEST | CURLAUTH_NTLM));
      break;
    case Authentication::DesktopLogin:
      // GSS-API takes the user from the ticket cache; libcurl answers a
      // challenge only with a user name set, the empty one here.
      SetCredentials(std::wstring(), std::wstring());
      handle_->setOpt(curlpp::options::HttpAuth(CURLAUTH_NEGOTIATE));
      break;
  }
}

void HttpRequestBase::OnData(const std::vector<char>&) {}

std::string HttpRequestBase::GetBody() { return std::string(); }

void HttpRequestBase::OnHeader(const std::string& line) {
  // A new status line begins the next response (after a redirect or a
  // "100 Continue"): only the last response's lines are kept.
  if (line.compare(0, 5, "HTTP/") == 0) headers_.clear();
  headers_.push_back(line);
}

void HttpRequestBase::SetInfo(int curlCode, long responseCode) {
  std::map<std::wstring, boost::any> payload;
  payload[httpcompleted::kHeaders] = GetHeaders();
  payload[httpcompleted::kResponseCode] = responseCode;
  payload[httpcompleted::kCurlCode] = static_cast<CURLcode>(curlCode);
  payload[httpcompleted::kUrl] = GetUrl();
  const boost::shared_ptr<NotificationBase> notification =
      boost::make_shared<NotificationBase>(kHttpRequestCompletedEvent, boost::any(payload));

  // A slot or callback may release the request: only copies are used after it.
  if (curlCode == CURLE_OK && responseCode / 100 == 2) {
    BLOG_DEBUG(brisol::log_channel::httpmanager) << L"Stripped Url = " << brisol::MaskCredentials(url_.base())
                                                 << L", response: " << responseCode << L", curlCode: " << curlCode;
    const SuccessCallback callback = onSuccess_;
    successSignal_(responseCode);
    if (callback) callback(responseCode);
  } else {
    BLOG_DEBUG(brisol::log_channel::httpmanager) << L"Url = " << brisol::MaskCredentials(url_.base())
                                                 << L", response: " << responseCode << L", curlCode: " << curlCode;
    const FailureCallback callback = onFailure_;
    failureSignal_(curlCode, responseCode);
    if (callback) callback(curlCode, responseCode);
  }
  NotificationCentre::Instance()->Post(notification);
}

void HttpRequestBase::EnsureNotStarted(const char* operation) const {
  if (IsStarted()) {
    MDL_THROW(HttpRequestException() << err_msg(std::string(operation) + ": the request has started already"));
  }
}

bool HttpRequestBase::EmitData(const std::vector<char>& bytes) {
  if (!dataSignal_.HasConnections()) return false;
  dataSignal_(bytes);
  return true;
}

bool HttpRequestBase::KeepAnswerBytes(std::size_t size) {
  keptAnswer_ += size;
  if (keptAnswer_ <= kHttpMaxKeptAnswer) return true;
  BLOG_WARNING(brisol::log_channel::httpmanager) << L"Url = " << url_.base() << L", the answer is longer than "
                                                 << kHttpMaxKeptAnswer << L" bytes: the request fails";
  // The transfer's later reports find no request and are dropped, so this
  // failure is its one completion.
  if (const boost::shared_ptr<HttpManager> manager = manager_.lock()) manager->RemoveRequest(this);
  SetInfo(kHttpAnswerTooLong, 0);
  return false;
}

// Name and password apart: a colon in the name must not move into the password.
void HttpRequestBase::SetCredentials(const std::wstring& user, const std::wstring& password) {
  handle_->setOpt(curlpp::OptionTrait<std::string, CURLOPT_USERNAME>(brisol::WideToUtf8(user)));
  handle_->setOpt(curlpp::OptionTrait<std::string, CURLOPT_PASSWORD>(brisol::WideToUtf8(password)));
}

void HttpRequestBase::SetCommonOptions() {
  const boost::shared_ptr<HttpManager> manager = manager_.lock();
  if (!manager) MDL_THROW(HttpRequestException() << err_msg("The HTTP manager is gone"));
  // The same bytes GetUrl and the completion report.
  handle_->setOpt(curlpp::options::Url(GetUrl()));
  handle_->setOpt(curlpp::options::Verbose(true));
  handle_->setOpt(curlpp::options::NoProgress(true));
  handle_->setOpt(curlpp::options::Timeout(kDefaultTimeoutS));
  handle_->setOpt(curlpp::options::ConnectTimeout(kConnectTimeoutS));
  handle_->setOpt(PostRedir(CURL_REDIR_POST_ALL));
  handle_->setOpt(curlpp::options::FollowLocation(true));
  handle_->setOpt(curlpp::options::HttpAuth(CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM));
  handle_->setOpt(curlpp::options::UserAgent(manager->GetUserAgent()));
  handle_->setOpt(curlpp::options::CookieFile(""));
}

void HttpRequestBase::SetBodyOptions() {
  const std::string body = GetBody();
  handle_->setOpt(curlpp::options::PostFields(body));
  handle_->setOpt(curlpp::options::PostFieldSize(static_cast<long>(body.size())));
}

void HttpRequestBase::Start(const char* verb) {
  const boost::shared_ptr<HttpManager> manager = manager_.lock();
  if (!manager) MDL_THROW(HttpRequestException() << err_msg(std::string(verb) + ": the HTTP manager is gone"));
  handle_->setOpt(curlpp::options::HttpHeader(headers_));
  headers_.clear();
  manager->AddRequest(handle_, this);
  handle_.reset();
}

}  // namespace mdl
