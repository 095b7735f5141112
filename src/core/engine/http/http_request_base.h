#pragma once

#include <cstddef>
#include <exception>
#include <list>
#include <string>
#include <vector>

#include <boost/exception/exception.hpp>
#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/url_builder.h"
#include "engine/http/ihttp_request.h"

namespace mdl {

class CurlTransfer;
class HttpManager;
class IUserAccount;

// A request used outside its contract: an option or a verb after its verb,
// or a request whose HTTP manager is gone. what() names the misuse.
struct HttpRequestException : virtual boost::exception, virtual std::exception {
  const char* what() const noexcept override;
};

// Everything of a request but where its bodies are kept (HttpRequest adds
// that). It owns one libcurl easy handle until a verb hands it to the
// manager; the manager then hands back header lines, data and, last, the
// completion. Log lines show the URL without its query.
class HttpRequestBase : public IHttpRequest, private boost::noncopyable {
 public:
  typedef boost::function<void(long)> SuccessCallback;
  typedef boost::function<void(int, long)> FailureCallback;

  // How a request with credentials proves who it is when the server asks.
  enum class Authentication {
    // Basic, Digest or NTLM with the name and password given, whichever the
    // server offers (libcurl takes the safest); the default.
    Password,
    // The same without Basic, which would send the password readable to
    // anyone on the way: for plain HTTP to another machine.
    PasswordNotInClear,
    // Negotiate (SPNEGO over GSS-API) with the desktop user's Kerberos
    // ticket; no name or password is sent.
    DesktopLogin,
  };

  // A request of the signed-in account: while the device is activated, the
  // activation ticket goes into the query as "t" (unless the URL has one);
  // otherwise it authenticates as the configuration's user (or the
  // "/server/user-name" setting, which must then exist: SettingNotFound)
  // with the "/server/user-pwd" setting.
  HttpRequestBase(IUserAccount& account, const std::wstring& url, const SuccessCallback& onSuccess,
                  const FailureCallback& onFailure);
  HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url, const std::wstring& user,
                  const std::wstring& password, const SuccessCallback& onSuccess, const FailureCallback& onFailure);
  // No credentials and no callbacks.
  HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url);
  ~HttpRequestBase() override;

  SuccessSignal::Connection ConnectOnSuccess(const SuccessSignal::Slot& slot) override;
  FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot& slot) override;
  DataSignal::Connection ConnectOnData(const DataSignal::Slot& slot) override;
  std::string GetUrl() override;
  void Get() override;
  void Put() override;
  void Delete() override;
  void Post() override;
  void PostWithContentType(const std::wstring& contentType) override;
  void Search(const std::wstring& contentType) override;
  void AddHeader(const std::wstring& line) override;
  std::list<std::wstring> GetHeaders() override;
  void SetTimeout(long seconds) override;
  void SetFollowRedirects(bool follow) override;
  // Before a verb; throws HttpRequestException afterwards.
  void SetAuthentication(Authentication how);
  long GetCertificateProblem() const override { return certificateProblem_; }

  // A chunk of the answer; the base drops it.
  virtual void OnData(const std::vector<char>& bytes);
  // The body to send; the base has none.
  virtual std::string GetBody();

  // From the manager, on its owner thread: header lines as received, one
  // after the other in `lines`, each ending where `ends` says...
  void OnHeaderLines(const char* lines, const std::vector<std::size_t>& ends);
  // ...and the end of the transfer, with libcurl's code and the status,
  // after the certificate check's verdict when it refused the server's.
  void SetCertificateProblem(long code) { certificateProblem_ = code; }
  void SetInfo(int curlCode, long responseCode);

 protected:
  // True once a verb has handed the transfer to the manager.
  bool IsStarted() const { return !handle_; }
  // Throws HttpRequestException once the request has started.
  void EnsureNotStarted(const char* operation) const;
  // Passes received bytes to the data signal's slots; false without slots.
  bool EmitData(const std::vector<char>& bytes);
  // Counts bytes of the answer about to be kept: true while the answer is
  // within kHttpMaxKeptAnswer. Past it, stops the transfer and reports the
  // failure (kHttpAnswerTooLong, no status), after which the request may be
  // gone, and returns false.
  bool KeepAnswerBytes(std::size_t size);

 private:
  HttpRequestBase(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url,
                  const SuccessCallback& onSuccess, const FailureCallback& onFailure);

  void SetCredentials(const std::wstring& user, const std::wstring& password);
  void SetCommonOptions();
  void SetBodyOptions();
  // Hands the handle and the header lines to the manager.
  void Start(const char* verb);

  DataSignal dataSignal_;
  boost::weak_ptr<HttpManager> manager_;
  FailureSignal failureSignal_;
  SuccessSignal successSignal_;
  SuccessCallback onSuccess_;
  FailureCallback onFailure_;
  url_builder url_;
  boost::shared_ptr<CurlTransfer> handle_;
  // The request's own lines until a verb.
  std::list<std::string> headers_;
  // The final response's lines from then on, one after the other, and
  // where each ends.
  std::string received_;
  std::vector<std::size_t> receivedEnds_;
  std::size_t keptAnswer_ = 0;
  long certificateProblem_ = -1;
};

}  // namespace mdl
