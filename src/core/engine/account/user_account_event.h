#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/account/sign_in_failure.h"

namespace mdl {

// How the last fetch of the configuration document failed, as the remote
// settings manager recorded it. At most one of the three kinds is set.
struct ConfigurationFetchError {
  // The transfer itself failed: libcurl's result and its own description.
  bool transportFailed = false;
  std::int32_t transportErrorCode = 0;
  std::wstring transportErrorText;
  // The certificate's verification result (X509_V_ERR_...) when the
  // transfer names one; -1 otherwise.
  std::int32_t certificateProblem = -1;
  // The server answered with an error status.
  bool httpFailed = false;
  std::int32_t httpStatus = 0;
  // The answer came but is no readable configuration document.
  bool invalidFile = false;
  // The answer was read but holds no usable configuration (a device
  // activation's answer without its ticket).
  bool invalidConfiguration = false;
};

// The details of an account event: which fields mean something depends on the
// event's kind (see UserAccountEvent). Every number starts at 0 and every text
// empty.
class UserAccountEventInfo {
 public:
  virtual ~UserAccountEventInfo() = default;

  // A SignOutReason value (SigningOut).
  std::int32_t signOutReason = 0;
  // ConfigurationFailed: 1 user disabled, 2 password expired, 3 authentication
  // failed; anything else is unknown.
  std::int32_t configurationFailure = 0;
  // SignInFailed: 1 user disabled, 2 password expired; anything else is unknown.
  std::int32_t registrationFailure = 0;
  // The SIP or HTTP response code of the failed answer.
  std::int32_t statusCode = 0;
  std::wstring reasonPhrase;
  // The first Warning header of the answer: its decimal code, its agent (host)
  // and its text.
  std::wstring warningCode;
  std::wstring warningHost;
  std::wstring warningText;
  // The failed answer's Retry-After, in seconds; 0 when it had none.
  std::int32_t retryAfterSeconds = 0;
  // What went wrong in the user's terms, with the server's name and when
  // the account tries again by itself: SignInFailed, ConfigurationFailed,
  // and SigningOut when the registration's connection was lost.
  SignInFailure failure;
  // ConfigurationFailed: the fetch's own record; empty when the remote
  // settings manager recorded none.
  std::optional<ConfigurationFetchError> fetchError;
};

// One step of the account's sign-in life, as its event signal announces it.
class UserAccountEvent {
 public:
  // Kinds 9 to 11 are not used.
  enum Kind : std::int32_t {
    SigningIn = 0,
    // Information: the failed answer, its registration failure category and
    // the failure with its retry.
    SignInFailed = 1,
    SignedIn = 2,
    // Information: the sign-out reason; the failure when the registration
    // was lost.
    SigningOut = 3,
    SignedOut = 4,
    GettingConfiguration = 5,
    // Information: the configuration failure category, status and warning,
    // and the failure with its retry.
    ConfigurationFailed = 6,
    ConfigurationReceived = 7,
    // The account's last event until its state machine fires one; also a lost
    // network the monitor could not explain.
    NetworkStateUnknown = 8,
    NetworkDisconnected = 12,
    NetworkConnectionFailed = 13,
  };

  explicit UserAccountEvent(std::int32_t kind,
                            const boost::shared_ptr<UserAccountEventInfo>& info = boost::shared_ptr<UserAccountEventInfo>())
      : kind(kind), info(info) {}
  virtual ~UserAccountEvent() = default;

  std::int32_t kind;
  // Empty for the kinds that carry none.
  boost::shared_ptr<UserAccountEventInfo> info;
};

typedef boost::shared_ptr<UserAccountEvent> UserAccountEventPtr;

}  // namespace mdl
