#include "engine/http/http_manager.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <curlpp/Exception.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/cert_store.h"
#include "engine/http/curl_multi.h"
#include "engine/http/curl_transfer.h"
#include "engine/http/http_request.h"
#include "engine/http/wakeup_event.h"
#include "resip/base_exception.h"

namespace mdl {
namespace {

// A socket for libcurl, opened close-on-exec (in one call: a program
// started by another thread meanwhile inherits nothing).
curl_socket_t OpenSocketCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// How long the HTTP thread sleeps when nothing at all happens.
const int kIdleWaitMs = 20000;

static_assert(kHttpTransferNotStarted == CURLE_FAILED_INIT && kHttpTransferDropped == CURLE_ABORTED_BY_CALLBACK);

// libcurl's global state, once for the process: it is not to be torn down
// while any thread may still use libcurl.
void InitializeLibcurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::unique_ptr<CurlMulti> MakeMulti(const HttpManager::MultiFactory& factory) {
  try {
    if (std::unique_ptr<CurlMulti> multi = factory()) return multi;
  } catch (const curlpp::RuntimeError&) {
  }
  BLOG_ERROR(brisol::log_channel::httpmanager) << L"Failed creating curl multirequest";
  return nullptr;
}

}  // namespace

HttpManager::HttpManager(CertStore* certStore, const std::string& userAgent)
    : HttpManager(certStore, userAgent, &CurlMulti::Create) {}

HttpManager::HttpManager(CertStore* certStore, const std::string& userAgent, const MultiFactory& multiFactory)
    : HttpManager(certStore, userAgent, multiFactory, std::make_unique<ThreadSwitcher>()) {}

HttpManager::HttpManager(CertStore* certStore, const std::string& userAgent, const MultiFactory& multiFactory,
                         std::unique_ptr<IThreadSwitcher> switcher)
    : wasReset_(true),
      interruptPending_(false),
      wakeup_(std::make_unique<WakeupEvent>()),
      switcher_(std::move(switcher)),
      certStore_(certStore),
      userAgent_(userAgent),
      multiFactory_(multiFactory) {
  InitializeLibcurl();
  run();
}

HttpManager::~HttpManager() {
  shutdown();
  Interrupt();
  join();
}

HttpRequestPtr HttpManager::CreateRequest(const std::wstring& url) {
  return boost::make_shared<MemHttpRequest>(boost::weak_ptr<HttpManager>(shared_from_this()), url);
}

void HttpManager::ResetTransfers() {
  wasReset_ = true;
  commands_.Push(boost::bind(&HttpManager::RecreateMulti, this));
  Interrupt();
}

bool HttpManager::WasReset() { return wasReset_; }

void HttpManager::ClearWasReset() { wasReset_ = false; }

std::string HttpManager::GetUserAgent() { return userAgent_; }

void HttpManager::AddRequest(const boost::shared_ptr<CurlTransfer>& handle, HttpRequestBase* request) {
  requests_[handle.get()] = Entry{handle, request, false};
  commands_.Push(boost::bind(&HttpManager::AddHandle, this, handle));
  Interrupt();
}

void HttpManager::RemoveRequest(HttpRequestBase* request) {
  const auto found = std::find_if(requests_.begin(), requests_.end(),
                                  [request](const auto& entry) { return entry.second.request == request; });
  if (found == requests_.end()) return;
  const Handle handle = found->second.handle;
  const bool completed = found->second.completed;
  requests_.erase(found);
  // Nothing to cancel, and no wake-up of the HTTP thread per request. The
  // HTTP thread took the handle out of its multi handle before it reported
  // the completion, so the handle can serve the next request; a report still
  // being delivered holds it too, but the completion is its transfer's last.
  if (completed) {
    if (idleTransfers_.size() < kIdleTransfers) {
      handle->Reset();
      idleTransfers_.push_back(handle);
    }
    return;
  }
  commands_.Push(boost::bind(&HttpManager::RemoveHandle, this, handle));
  Interrupt();
}

boost::shared_ptr<CurlTransfer> HttpManager::TakeTransfer() {
  if (idleTransfers_.empty()) return boost::make_shared<CurlTransfer>();
  Handle handle = std::move(idleTransfers_.back());
  idleTransfers_.pop_back();
  return handle;
}

void HttpManager::thread() {
  multi_ = MakeMulti(multiFactory_);
  while (!isShutdown()) {
    try {
      // The commands first, so that libcurl's work of the pass includes
      // the transfers they add: one wake-up, one perform.
      commands_.Drain();
      if (isShutdown()) break;
      if (multi_) {
        multi_->Perform();
        CollectMessages();
      }
      // Everything gathered goes out before the thread sleeps.
      PostReports();
      Wait();
    } catch (const resip::BaseException& e) {
      BLOG_ERROR(brisol::log_channel::httpmanager) << L"ThreadProc__: Caught resip::BaseException: "
                                                   << brisol::Utf8ToWide(e.what());
    } catch (const curlpp::LogicError& e) {
      BLOG_ERROR(brisol::log_channel::httpmanager) << L"ThreadProc__: Caught cURLpp::LogicError: "
                                                   << brisol::Utf8ToWide(e.what());
    } catch (const curlpp::RuntimeError& e) {
      BLOG_ERROR(brisol::log_channel::httpmanager) << L"ThreadProc__: Caught cURLpp::RuntimeError: "
                                                   << brisol::Utf8ToWide(e.what());
    }
  }
  // The transfers still under way end here, on the thread that ran them.
  multi_.reset();
}

void HttpManager::Wait() {
  bool interrupted = false;
  if (multi_) {
    if (!multi_->Poll(wakeup_->Fd(), kIdleWaitMs, interrupted)) return;
  } else {
    pollfd wakeup = {wakeup_->Fd(), POLLIN, 0};
    if (::poll(&wakeup, 1, kIdleWaitMs) < 0) return;
    interrupted = (wakeup.revents & POLLIN) != 0;
  }
  if (interrupted) {
    wakeup_->Consume();
    // Only after the event is consumed: an Interrupt from here on signals
    // again, and one before it has pushed its command, which the next
    // Drain runs.
    interruptPending_ = false;
  }
}

void HttpManager::AddHandle(const Handle& handle) {
  if (!multi_) {
    Fail({handle}, CURLE_FAILED_INIT);
    return;
  }
  try {
    StartTransfer(handle);
  } catch (const std::exception& e) {
    // The command queue would swallow the error, and the request wait forever.
    BLOG_ERROR(brisol::log_channel::httpmanager) << L"HttpManager::AddHandle: " << brisol::Utf8ToWide(e.what());
    Fail({handle}, CURLE_FAILED_INIT);
  }
}

// libcurl's verbose output stays off (it would show queries and bodies),
// and the callbacks are plain functions on the handle: nothing here is
// allocated per transfer.
void HttpManager::StartTransfer(const Handle& handle) {
  CURL* easy = handle->Get();
  handle->context = this;
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpManager::OnWriteData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, handle.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpManager::OnHeaderData);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, handle.get());
  // Name look-ups with a time-out must not use signals in a threaded program.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // libcurl opens its sockets inheritable: the web engine's processes would
  // hold the server's connections (and whatever they carry) for their life.
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenSocketCloseOnExec);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, nullptr);
  if (!certStore_ || certStore_->ShouldValidateCertificates()) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (certStore_) {
      // The folder's name in the bytes the certificate export made it with.
      curl_easy_setopt(easy, CURLOPT_CAPATH, brisol::WideToUtf8(certStore_->GetCertPath()).c_str());
      // The folder alone says whom to trust, not libcurl's built-in bundle too.
      curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_CAPATH, "");
  }
  multi_->Add(handle);
}

HttpManager::Report& HttpManager::RunOf(CurlTransfer& transfer, Report::Kind kind) {
  if (reports_.empty() || reports_.back().kind != kind || reports_.back().handle.get() != &transfer) {
    // The report holds the handle: no other can take its address before
    // the report has been delivered.
    reports_.push_back(Report{kind, transfer.shared_from_this(), {}, {}, 0, 0, -1});
  }
  return reports_.back();
}

std::size_t HttpManager::OnWriteData(char* data, std::size_t size, std::size_t count, void* user) {
  CurlTransfer& transfer = *static_cast<CurlTransfer*>(user);
  HttpManager& self = *static_cast<HttpManager*>(transfer.context);
  const std::size_t length = size * count;
  std::vector<char>& bytes = self.RunOf(transfer, Report::kData).bytes;
  bytes.insert(bytes.end(), data, data + length);
  return length;
}

std::size_t HttpManager::OnHeaderData(char* data, std::size_t size, std::size_t count, void* user) {
  CurlTransfer& transfer = *static_cast<CurlTransfer*>(user);
  HttpManager& self = *static_cast<HttpManager*>(transfer.context);
  const std::size_t length = size * count;
  Report& run = self.RunOf(transfer, Report::kHeaders);
  run.bytes.insert(run.bytes.end(), data, data + length);
  run.lineEnds.push_back(run.bytes.size());
  return length;
}

void HttpManager::RemoveHandle(const Handle& handle) {
  if (multi_) multi_->Remove(handle);
}

void HttpManager::RecreateMulti() {
  const std::vector<Handle> dropped = multi_ ? multi_->Handles() : std::vector<Handle>();
  multi_.reset();
  multi_ = MakeMulti(multiFactory_);
  if (!dropped.empty()) Fail(dropped, CURLE_ABORTED_BY_CALLBACK);
}

void HttpManager::CollectMessages() {
  for (const CurlMulti::Finished& finished : multi_->TakeFinished()) {
    long responseCode = 0;
    if (finished.code == CURLE_OK) {
      curl_easy_getinfo(finished.handle->Get(), CURLINFO_RESPONSE_CODE, &responseCode);
    }
    // The user is told why the server's certificate was refused.
    long certificateProblem = -1;
    if (finished.code == CURLE_PEER_FAILED_VERIFICATION &&
        curl_easy_getinfo(finished.handle->Get(), CURLINFO_SSL_VERIFYRESULT, &certificateProblem) != CURLE_OK) {
      certificateProblem = -1;
    }
    reports_.push_back(Report{Report::kCompletion, finished.handle, {}, {}, static_cast<int>(finished.code),
                              responseCode, certificateProblem});
  }
}

void HttpManager::Fail(const std::vector<Handle>& handles, int curlCode) {
  for (const Handle& handle : handles) {
    reports_.push_back(Report{Report::kCompletion, handle, {}, {}, curlCode, 0, -1});
  }
}

void HttpManager::PostReports() {
  if (reports_.empty()) return;
  // Shared, so that neither the bind nor the switcher copies the bodies.
  const std::size_t count = reports_.size();
  const auto reports = std::make_shared<const Reports>(std::move(reports_));
  reports_.clear();
  // The next turn is likely as busy: no regrowing report by report.
  reports_.reserve(count);
  switcher_->Post([this, reports] { Deliver(*reports); });
}

// One signal until the HTTP thread has taken it: a burst of commands costs one
// write and one wake-up.
void HttpManager::Interrupt() {
  if (!interruptPending_.exchange(true)) wakeup_->Signal();
}

// A request's slots may release the request, other requests, or the manager
// itself; the manager stays alive until the delivery is over, and each
// report finds its request anew.
void HttpManager::Deliver(const Reports& reports) {
  const boost::shared_ptr<HttpManager> self = weak_from_this().lock();
  const std::size_t completions = static_cast<std::size_t>(std::count_if(
      reports.begin(), reports.end(), [](const Report& report) { return report.kind == Report::kCompletion; }));
  if (completions > 0) {
    BLOG_TRACE(brisol::log_channel::httpmanager) << L"HttpManager::ProcessCurlMessages: number of messages: "
                                                 << completions;
  }
  for (const Report& report : reports) {
    const auto found = requests_.find(report.handle.get());
    if (found == requests_.end()) continue;
    HttpRequestBase& request = *found->second.request;
    switch (report.kind) {
      case Report::kHeaders:
        request.OnHeaderLines(report.bytes.data(), report.lineEnds);
        break;
      case Report::kData:
        request.OnData(report.bytes);
        break;
      case Report::kCompletion:
        // Before SetInfo, whose slots may release the request.
        found->second.completed = true;
        request.SetCertificateProblem(report.certificateProblem);
        request.SetInfo(report.curlCode, report.responseCode);
        break;
    }
  }
  if (completions > 0) BLOG_TRACE(brisol::log_channel::httpmanager) << L"HttpManager::ProcessCurlMessages: Done";
}

}  // namespace mdl
