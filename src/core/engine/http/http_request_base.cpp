/*
 * Sets up one HTTP exchange on a libcurl easy handle, hands the handle to the manager and turns
 * what comes back into reports. The constructors fix the URL, credentials and common options;
 * setters may change the handle until a verb completes it and Start passes it on. The handle
 * pointer doubles as the state: null means started, so the public setters and verbs check it
 * before they dereference it. Afterwards the manager feeds in header lines and data, and SetInfo
 * ends the exchange through the signal, the callback and a notification, in that order. An answer
 * too long to keep reaches SetInfo from KeepAnswerBytes instead.
 */
#include "engine/http/http_request_base.h"

#include <algorithm>
#include <map>
#include <utility>

#include <boost/any.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <curl/curl.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/activation/activation_data.h"
#include "engine/http/curl_transfer.h"
#include "engine/http/http_manager.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {
namespace {

// The header spells the code out as a number and does not include curl; this stops the build if
// the two ever differ.
static_assert(kHttpAnswerTooLong == CURLE_FILESIZE_EXCEEDED);

// In seconds. SetTimeout replaces the first for a single request; the connection limit has no
// setter here.
const long kDefaultTimeoutS = 120;
const long kConnectTimeoutS = 60;

// Null when the account has no engine. The account constructor passes that on as an empty weak
// pointer, and SetCommonOptions then throws.
boost::shared_ptr<HttpManager> ManagerOf(IUserAccount& account) {
  IEngine* engine = account.GetEngine();
  return engine ? engine->GetHttpManagerImpl() : boost::shared_ptr<HttpManager>();
}

// A handle a released request gave back when the manager has one (libcurl's
// set-up of a new handle and its buffers is a good part of a short request).
boost::shared_ptr<CurlTransfer> MakeHandle(const boost::weak_ptr<HttpManager>& weak) {
  if (const boost::shared_ptr<HttpManager> manager = weak.lock()) return manager->TakeTransfer();
  // Without a manager the request still gets a handle, because a null one would read as started;
  // SetCommonOptions reports the missing manager afterwards.
  return boost::make_shared<CurlTransfer>();
}

}  // namespace

const char* HttpRequestException::what() const noexcept {
  // The text belongs to the exception object, so the returned pointer lasts no longer than that.
  if (const std::string* message = boost::get_error_info<err_msg>(*this)) return message->c_str();
  return "mdl::HttpRequestException";
}

// The common base of the other constructors; it sets no libcurl option. Once it has finished, the
// object counts as constructed: if a delegating constructor then throws, the destructor still runs
// and calls RemoveRequest for a request that was never added.
HttpRequestBase::HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url,
                                 const SuccessCallback& onSuccess, const FailureCallback& onFailure)
    : manager_(manager),
      onSuccess_(onSuccess),
      onFailure_(onFailure),
      url_(url),
      handle_(MakeHandle(manager)) {}

HttpRequestBase::HttpRequestBase(IUserAccount& account, const std::wstring& url, const SuccessCallback& onSuccess,
                                 const FailureCallback& onFailure)
    : HttpRequestBase(ManagerOf(account), url, onSuccess, onFailure) {
  ISettingsManager& settings = *account.GetSettingsManager();
  if (settings.HasActivationTicket()) {
    // A URL that brings its own "t" keeps it, and the stored activation data is not even parsed.
    // No name or password is set on this branch.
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
  // Must follow the ticket: this copies the URL into libcurl, and a parameter added later would
  // show in GetUrl but never be sent.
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
  // Runs for requests in any state: never started, under way or completed. A manager that is
  // already gone needs no call.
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
  curl_easy_setopt(handle_->Get(), CURLOPT_HTTPGET, 1L);
  Start("Get");
}

void HttpRequestBase::Put() {
  EnsureNotStarted("Put");
  // Changes only the method word. The body options switch libcurl to a POST, which then goes out
  // named PUT.
  curl_easy_setopt(handle_->Get(), CURLOPT_CUSTOMREQUEST, "PUT");
  SetBodyOptions();
  Start("Put");
}

void HttpRequestBase::Delete() {
  EnsureNotStarted("Delete");
  // No body options here: a body given to SetBody is not sent with a DELETE.
  curl_easy_setopt(handle_->Get(), CURLOPT_CUSTOMREQUEST, "DELETE");
  Start("Delete");
}

void HttpRequestBase::Post() {
  EnsureNotStarted("Post");
  curl_easy_setopt(handle_->Get(), CURLOPT_POST, 1L);
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"Stripped Url = " << brisol::MaskCredentials(url_.base());
  SetBodyOptions();
  Start("Post");
}

void HttpRequestBase::PostWithContentType(const std::wstring& contentType) {
  // Without such a line libcurl labels a POST body application/x-www-form-urlencoded. On a started
  // request this call throws, so the error names AddHeader.
  AddHeader(L"Content-Type: " + contentType);
  Post();
}

void HttpRequestBase::Search(const std::wstring& contentType) {
  EnsureNotStarted("Search");
  // The custom method word survives the CURLOPT_POST that Post sets, so the body travels as in a
  // POST under the name SEARCH.
  curl_easy_setopt(handle_->Get(), CURLOPT_CUSTOMREQUEST, "SEARCH");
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
  if (!IsStarted()) {
    for (const std::string& line : headers_) lines.push_back(brisol::Utf8ToWide(line));
    return lines;
  }
  // Each line runs from the previous end to its own. With "HTTP/1.1 200 OK" and "A: b", each with
  // CR LF, the ends are 17 and 23, giving the ranges 0-17 and 17-23. The list is empty until the
  // first header lines arrive.
  std::size_t begin = 0;
  for (const std::size_t end : receivedEnds_) {
    lines.emplace_back(received_.begin() + static_cast<std::ptrdiff_t>(begin),
                       received_.begin() + static_cast<std::ptrdiff_t>(end));
    begin = end;
  }
  return lines;
}

void HttpRequestBase::SetTimeout(long seconds) {
  EnsureNotStarted("SetTimeout");
  // Replaces the default set at construction; libcurl takes 0 as no limit at all.
  curl_easy_setopt(handle_->Get(), CURLOPT_TIMEOUT, seconds);
}

void HttpRequestBase::SetFollowRedirects(bool follow) {
  EnsureNotStarted("SetFollowRedirects");
  curl_easy_setopt(handle_->Get(), CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
}

void HttpRequestBase::SetAuthentication(Authentication how) {
  EnsureNotStarted("SetAuthentication");
  // Each case replaces the whole set of allowed methods. The first two keep the credentials
  // already on the handle, but DesktopLogin overwrites them and the request holds no copy, so
  // going back to Password afterwards does not restore them.
  switch (how) {
    case Authentication::Password:
      curl_easy_setopt(handle_->Get(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM));
      break;
    case Authentication::PasswordNotInClear:
      curl_easy_setopt(handle_->Get(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_DIGEST | CURLAUTH_NTLM));
      break;
    case Authentication::DesktopLogin:
      // GSS-API takes the user from the ticket cache; libcurl answers a
      // challenge only with a user name set, the empty one here.
      SetCredentials(std::wstring(), std::wstring());
      curl_easy_setopt(handle_->Get(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NEGOTIATE));
      break;
  }
}

void HttpRequestBase::OnData(const std::vector<char>&) {}

std::string HttpRequestBase::GetBody() { return std::string(); }

void HttpRequestBase::OnHeaderLines(const char* lines, const std::vector<std::size_t>& ends) {
  static const char kStatus[] = "HTTP/";
  const std::size_t kStatusLength = sizeof kStatus - 1;
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    // A new status line begins the next response (after a redirect or a
    // "100 Continue"): only the last response's lines are kept.
    if (end - begin >= kStatusLength && std::equal(kStatus, kStatus + kStatusLength, lines + begin)) {
      // Lines add up over several calls, so a redirect's lines may have come in an earlier block;
      // both members are emptied together to keep the ends matching the text.
      received_.clear();
      receivedEnds_.clear();
    }
    received_.append(lines + begin, end - begin);
    // An offset into the kept text, not into the incoming block. If a redirect's lines fill bytes
    // 0-40 and the next status line bytes 40-57, the clearing makes its end 17.
    receivedEnds_.push_back(received_.size());
    begin = end;
  }
}

void HttpRequestBase::SetInfo(int curlCode, long responseCode) {
  std::map<std::wstring, boost::any> payload;
  payload[httpcompleted::kHeaders] = GetHeaders();
  payload[httpcompleted::kResponseCode] = responseCode;
  // boost::any gives a value back only as its exact type, so readers must ask for CURLcode here,
  // not int, and for long as the status.
  payload[httpcompleted::kCurlCode] = static_cast<CURLcode>(curlCode);
  payload[httpcompleted::kUrl] = GetUrl();
  // Moved, not copied: the header lines are most of it.
  const boost::shared_ptr<NotificationBase> notification =
      boost::make_shared<NotificationBase>(kHttpRequestCompletedEvent, boost::any(std::move(payload)));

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
  // Posted last, from data gathered before any slot ran, so it goes out even when the request has
  // been released meanwhile.
  NotificationCentre::Instance()->Post(notification);
}

void HttpRequestBase::EnsureNotStarted(const char* operation) const {
  if (IsStarted()) {
    MDL_THROW(HttpRequestException() << err_msg(std::string(operation) + ": the request has started already"));
  }
}

bool HttpRequestBase::EmitData(const std::vector<char>& bytes) {
  // Decided anew for each chunk: a slot connected midway gets the later bytes, while the earlier
  // ones stay kept. Nothing of the request is touched after the slots have run, as one may release
  // it.
  if (!dataSignal_.HasConnections()) return false;
  dataSignal_(bytes);
  return true;
}

bool HttpRequestBase::KeepAnswerBytes(std::size_t size) {
  // Counted before the bytes are stored, so the chunk that crosses the bound is not kept. The
  // bound is 4194304: with 4190000 bytes kept, 4304 more still pass, but 4305 fail.
  keptAnswer_ += size;
  if (keptAnswer_ <= kHttpMaxKeptAnswer) return true;
  BLOG_WARNING(brisol::log_channel::httpmanager) << L"Url = " << url_.base() << L", the answer is longer than "
                                                 << kHttpMaxKeptAnswer << L" bytes: the request fails";
  // The transfer's later reports find no request and are dropped, so this
  // failure is its one completion.
  if (const boost::shared_ptr<HttpManager> manager = manager_.lock()) manager->RemoveRequest(this);
  // Comes after RemoveRequest because a slot or callback may release the request here; from this
  // point no member may be used.
  SetInfo(kHttpAnswerTooLong, 0);
  return false;
}

// Name and password apart: a colon in the name must not move into the password.
void HttpRequestBase::SetCredentials(const std::wstring& user, const std::wstring& password) {
  curl_easy_setopt(handle_->Get(), CURLOPT_USERNAME, brisol::WideToUtf8(user).c_str());
  curl_easy_setopt(handle_->Get(), CURLOPT_PASSWORD, brisol::WideToUtf8(password).c_str());
}

void HttpRequestBase::SetCommonOptions() {
  const boost::shared_ptr<HttpManager> manager = manager_.lock();
  if (!manager) MDL_THROW(HttpRequestException() << err_msg("The HTTP manager is gone"));
  // libcurl copies every string option: none of these needs keeping here.
  CURL* easy = handle_->Get();
  // The same bytes GetUrl and the completion report.
  curl_easy_setopt(easy, CURLOPT_URL, GetUrl().c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, kDefaultTimeoutS);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  // Keeps a POST a POST after a 301, 302 or 303, where libcurl would otherwise go on with a GET.
  curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  // With several methods allowed, libcurl first asks without the password and then picks from what
  // the server offers.
  curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, manager->GetUserAgent().c_str());
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

void HttpRequestBase::SetBodyOptions() {
  const std::string body = GetBody();
  // The size first: the copy takes that many bytes, NULs included.
  curl_easy_setopt(handle_->Get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  // The copying option is needed because the body is a local that ends with this method, long
  // before the transfer reads it.
  curl_easy_setopt(handle_->Get(), CURLOPT_COPYPOSTFIELDS, body.c_str());
}

void HttpRequestBase::Start(const char* verb) {
  const boost::shared_ptr<HttpManager> manager = manager_.lock();
  // Thrown before anything is handed over, so the request stays unstarted and keeps its header
  // lines.
  if (!manager) MDL_THROW(HttpRequestException() << err_msg(std::string(verb) + ": the HTTP manager is gone"));
  if (!headers_.empty()) handle_->SetHeaderLines(headers_);
  headers_.clear();
  manager->AddRequest(handle_, this);
  // From here the request counts as started: setters and verbs throw, so the owner thread no
  // longer changes a handle that the HTTP thread is using, and GetHeaders turns to the received
  // lines.
  handle_.reset();
}

}  // namespace mdl
