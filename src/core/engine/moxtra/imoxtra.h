#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

namespace mdl {
namespace moxtra {

// The user interface's access to the outside collaboration service: on
// request it fetches the organisation's service credentials and then an
// access token through the telephony server, keeps the last result and
// announces each one. It works only while the feature is enabled and runs no
// timers: the caller fetches again before the token runs out. GUI thread.
class IMoxtra {
 public:
  struct Credentials {
    std::wstring clientId;
    std::wstring clientSecret;
    std::wstring orgId;
    std::wstring apiUrl;
    std::wstring appUrl;
    std::wstring scriptUrl;
    std::wstring socketUrl;
    std::wstring mode;
    // Collaboration organisation id by domain.
    std::map<std::wstring, std::wstring> linkedOrganisations;
  };

  struct AccessToken {
    std::wstring accessToken;
    std::wstring tokenType;
    std::wstring scope;
    // As the service gives it, in seconds.
    long lifetime = 0;
  };

  struct Result {
    // Of the failed credentials request, or of the token request.
    long responseCode = 0;
    long transferCode = 0;
    // An answer was unreadable, or the token step could not start.
    bool parseFailed = false;
    // The answer's body of the same request.
    std::string errorBody;
    bool hasCredentials = false;
    Credentials credentials;
    bool hasToken = false;
    AccessToken token;
  };

  typedef boost::signals2::signal<void(const boost::shared_ptr<IMoxtra>&, const Result&)> ResultSignal;

  virtual ~IMoxtra() = default;

  // A slot connected later runs before those connected earlier.
  virtual boost::signals2::connection ConnectResult(const ResultSignal::slot_type& slot) = 0;
  // From a FetchAccessToken that started a fetch until its result is in.
  virtual bool IsFetching() = 0;
  // Starts a fetch, abandoning one under way (its result is never announced).
  // Does nothing while the feature is off.
  virtual void FetchAccessToken() = 0;
  // The last result's token and credentials; empty ones when it has none.
  virtual bool HasAccessToken() = 0;
  virtual AccessToken GetAccessToken() = 0;
  virtual bool HasCredentials() = 0;
  virtual Credentials GetCredentials() = 0;
  // Switching off neither stops a fetch under way nor forgets the last result.
  virtual void SetRudoveEnabled(bool enabled) = 0;
};

}  // namespace moxtra
}  // namespace mdl
