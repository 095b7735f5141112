#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/job_queue.h"
#include "brisolutils/thread_switcher.h"
#include "engine/http/ihttp_manager.h"
#include "resip/thread_if.h"

namespace mdl {

class CertStore;
class CurlMulti;
class CurlTransfer;
class HttpRequestBase;
class WakeupEvent;

// The engine's HTTP transport: its own thread runs libcurl's multi interface
// for the requests (HttpRequestBase) that the owner thread, the one that
// made the manager (the GUI thread), starts. Header lines, data and
// completions go back to the owner thread through a thread switcher, in the
// order libcurl produced them; commands go to the HTTP thread through a job
// queue and a wake-up event. TLS peers are verified as the certificate store
// says.
//
// Every post wakes the owner's loop, so the HTTP thread gathers what its
// transfers produce and posts it once, before it waits again: an answer
// that arrives in one read costs one post for its status line, headers,
// body and completion together. A transfer's header lines that come one
// after another travel as one block and reach the request whole and in
// order, and so do the body's bytes; data that comes over several reads
// goes on as it comes.
//
// A transfer always ends in a completion, unless its request is released
// first or the manager is destroyed: ResetTransfers completes the transfers
// it drops with CURLE_ABORTED_BY_CALLBACK, and without a multi handle (libcurl
// could not make one) every transfer fails at once with CURLE_FAILED_INIT.
//
// Held by a shared pointer (requests keep a weak one). Made, used and
// destroyed on the owner thread; the destructor ends the thread, and the
// transfers still under way end with it, untold.
class HttpManager : public boost::enable_shared_from_this<HttpManager>,
                    private boost::noncopyable,
                    public resip::ThreadIf,
                    public IHttpManager {
 public:
  // Makes the multi handle on the HTTP thread; null when libcurl cannot.
  typedef boost::function<std::unique_ptr<CurlMulti>()> MultiFactory;

  // The store is not owned and must outlive the manager (without one, peers
  // are verified against libcurl's own trusted certificates); the user agent
  // is sent with every request. Starts the HTTP thread.
  HttpManager(CertStore* certStore, const std::string& userAgent);
  // The same with the maker of the multi handle replaced (for tests of a
  // libcurl that fails).
  HttpManager(CertStore* certStore, const std::string& userAgent, const MultiFactory& multiFactory);
  // The same with the way back to the owner thread given too (for tests that
  // watch what crosses it); the switcher must be bound to this thread.
  HttpManager(CertStore* certStore, const std::string& userAgent, const MultiFactory& multiFactory,
              std::unique_ptr<IThreadSwitcher> switcher);
  ~HttpManager() override;

  HttpRequestPtr CreateRequest(const std::wstring& url) override;
  void ResetTransfers() override;

  // True from construction and every ResetTransfers until ClearWasReset.
  virtual bool WasReset();
  virtual void ClearWasReset();
  virtual std::string GetUserAgent();

  // Whether Exchange Web Services answer at the configured Exchange server:
  // true until an Exchange request finds them missing, then false for the
  // manager's life, so every later Exchange request takes the older
  // interfaces at once. Owner thread.
  bool IsExchangeWsAvailable() const { return exchangeWsAvailable_; }
  void SetExchangeWsUnavailable() { exchangeWsAvailable_ = false; }

  // For the requests, on the owner thread: a request hands over its transfer,
  // and takes it back (cancelling it) when it is released.
  void AddRequest(const boost::shared_ptr<CurlTransfer>& handle, HttpRequestBase* request);
  void RemoveRequest(HttpRequestBase* request);
  // A handle for a new request, owner thread: one that an ended request gave
  // back, reset, or a new one.
  boost::shared_ptr<CurlTransfer> TakeTransfer();

  // The handles kept for the next requests.
  static constexpr std::size_t kIdleTransfers = 8;

 protected:
  void thread() override;

 private:
  typedef boost::shared_ptr<CurlTransfer> Handle;
  // What a transfer produced: header lines or body bytes that libcurl handed
  // over one after another, or its end.
  struct Report {
    enum Kind { kHeaders, kData, kCompletion };
    Kind kind;
    Handle handle;
    // The header lines as received, one after the other, or the body's bytes.
    std::vector<char> bytes;
    // Where each header line ends in `bytes`.
    std::vector<std::size_t> lineEnds;
    int curlCode = 0;
    long responseCode = 0;
    // A refused certificate's X509_V_ERR_ code; -1 for any other end.
    long certificateProblem = -1;
  };
  typedef std::vector<Report> Reports;
  struct Entry {
    Handle handle;
    HttpRequestBase* request;
    // Its completion has been delivered: the HTTP thread is done with the
    // handle, and releasing the request needs no command there.
    bool completed;
  };

  // HTTP thread.
  // Fails the transfer when libcurl refuses it.
  void AddHandle(const Handle& handle);
  // Sets the callbacks and TLS options and adds the handle to the multi handle.
  void StartTransfer(const Handle& handle);
  // libcurl's callbacks of a transfer, given its CurlTransfer.
  static std::size_t OnWriteData(char* data, std::size_t size, std::size_t count, void* transfer);
  static std::size_t OnHeaderData(char* data, std::size_t size, std::size_t count, void* transfer);
  // The report that the transfer's next bytes of this kind extend.
  Report& RunOf(CurlTransfer& transfer, Report::Kind kind);
  void RemoveHandle(const Handle& handle);
  void RecreateMulti();
  void CollectMessages();
  void Fail(const std::vector<Handle>& handles, int curlCode);
  // Hands what was gathered since the last time to the owner thread.
  void PostReports();
  // Until a transfer's socket or a command needs the thread, or libcurl's
  // next time-out; a failed wait returns at once.
  void Wait();

  // Owner thread.
  void Interrupt();
  void Deliver(const Reports& reports);

  // Owner thread only. The key is the handle's address: every posted report
  // holds its handle, so no other handle can take that address meanwhile; a
  // handle serves a later request only after its completion, the last report
  // of its transfer.
  std::map<const CurlTransfer*, Entry> requests_;
  // Owner thread only: handles of ended requests, reset, in no multi handle.
  std::vector<Handle> idleTransfers_;
  // HTTP thread only (made there; destroyed there or, last, by the destructor).
  std::unique_ptr<CurlMulti> multi_;
  std::atomic<bool> wasReset_;
  // True from an Interrupt's signal until the HTTP thread has consumed it.
  std::atomic<bool> interruptPending_;
  // HTTP thread only: the reports not posted yet, in libcurl's order.
  Reports reports_;
  const std::unique_ptr<WakeupEvent> wakeup_;
  const std::unique_ptr<IThreadSwitcher> switcher_;
  JobQueue commands_;
  CertStore* const certStore_;
  const std::string userAgent_;
  bool exchangeWsAvailable_ = true;
  const MultiFactory multiFactory_;
};

}  // namespace mdl
