#pragma once

#include <cstdint>
#include <string>

namespace mdl {

// What went wrong when the account could not sign in or lost its
// registration, in the terms the user is told.
enum class SignInProblem : std::int32_t {
  None = 0,
  // The server refused the user name or the password.
  WrongCredentials = 1,
  UserDisabled = 2,
  PasswordExpired = 3,
  // No answer: the name did not resolve, the connection was refused or
  // broke, or nothing came in time.
  ServerUnreachable = 4,
  // The server's certificate was not trusted (see the detail for why).
  CertificateNotTrusted = 5,
  // The server answered, with an error of its own.
  ServerError = 6,
  // The server's answer could not be read: the configuration document, or
  // the device activation's record.
  UnusableAnswer = 7,
  // The connection the registration ran over ended.
  ConnectionLost = 8,
};

// One failure, as the account events that report it carry it.
struct SignInFailure {
  SignInProblem problem = SignInProblem::None;
  // The server as the request named it (host, with the port when given).
  std::wstring host;
  // What the server or the transport said: "503 Service Unavailable", the
  // certificate's reason, "the connection was refused".
  std::wstring detail;
  // When the account tries again by itself, in seconds from the event (0:
  // at once); -1 when no retry is scheduled (the user signs in again, or
  // the account waits for the network).
  std::int32_t retryInSeconds = -1;
};

// One line for the log: "server unreachable (config.test:443): the
// connection was refused; retrying in 20 s".
std::wstring DescribeSignInFailure(const SignInFailure& failure);
// The same without what follows: for those who report the failure before
// the account has decided whether and when it tries again.
std::wstring DescribeSignInProblem(const SignInFailure& failure);

// The failure of an HTTP exchange with `host` that ended with libcurl's
// `curlCode` and the HTTP `status` (0 when none was read); `certificate`
// is the certificate's reason when the transfer names one. A 401 or 403 is
// WrongCredentials; the caller refines server warnings.
SignInFailure SignInFailureOfTransfer(const std::wstring& host, long curlCode, long status,
                                      const std::wstring& certificate = std::wstring());

// The failure of a REGISTER answered `status` `phrase`: `fromServer`
// tells the registrar's answer from one the SIP stack made itself (no
// connection, no answer in time); `warningCode` is the answer's Warning
// code ("701" a disabled user, "702" an expired password); `certificate`
// why the stack refused the server's certificate, when it did.
SignInFailure SignInFailureOfRegistration(const std::wstring& host, long status, const std::wstring& phrase,
                                          bool fromServer, const std::wstring& warningCode = std::wstring(),
                                          const std::wstring& certificate = std::wstring());

// OpenSSL's verification result `code` (X509_V_ERR_...) in words: "the
// certificate has expired".
std::wstring CertificateProblemText(long code);

// libcurl's result in words ("the connection was refused"); "transfer
// error N" for the codes not named here.
std::wstring TransferErrorText(long curlCode);

// The host (and port) of a URL: "config.test:8443" for
// "https://config.test:8443/vozerudiv/userinfo.xml?t=1".
std::wstring HostOfUrl(const std::wstring& url);

}  // namespace mdl
