#include "engine/account/sign_in_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mdl::SignInFailure;
using mdl::SignInProblem;

// What the user is told of a failed configuration, activation or ticket
// exchange: a server's answer, a refused certificate (with its reason when
// the transfer named one), or no answer at all.
TEST(SignInFailureTest, ATransferFailureIsToldInTheUsersTerms) {
  struct Row {
    long curl;
    long status;
    const wchar_t* certificate;
    SignInProblem problem;
    const wchar_t* detail;
  };
  const Row rows[] = {
      {0, 500, L"", SignInProblem::ServerError, L"HTTP 500"},
      {0, 401, L"", SignInProblem::WrongCredentials, L"HTTP 401"},
      {0, 403, L"", SignInProblem::WrongCredentials, L"HTTP 403"},
      {7, 0, L"", SignInProblem::ServerUnreachable, L"the connection was refused"},
      {6, 0, L"", SignInProblem::ServerUnreachable, L"the server's name could not be resolved"},
      {28, 0, L"", SignInProblem::ServerUnreachable, L"no answer in time"},
      {60, 0, L"the certificate has expired", SignInProblem::CertificateNotTrusted, L"the certificate has expired"},
      {60, 0, L"", SignInProblem::CertificateNotTrusted, L"the server's certificate could not be verified"},
      {99, 0, L"", SignInProblem::ServerUnreachable, L"transfer error 99"},
      {0, 0, L"", SignInProblem::ServerUnreachable, L"no answer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.curl) + " " + std::to_string(row.status));
    const SignInFailure failure =
        mdl::SignInFailureOfTransfer(L"config.test:8443", row.curl, row.status, row.certificate);
    EXPECT_EQ(failure.problem, row.problem);
    EXPECT_EQ(failure.detail, row.detail);
    EXPECT_EQ(failure.host, L"config.test:8443");
  }
}

// A REGISTER's failure: the registrar's answer by its code and warning, the
// stack's own answer (no source) as an unreachable server or a refused
// certificate.
TEST(SignInFailureTest, ARegistrationFailureIsToldInTheUsersTerms) {
  struct Row {
    const char* what;
    long status;
    const wchar_t* phrase;
    bool fromServer;
    const wchar_t* warning;
    const wchar_t* certificate;
    SignInProblem problem;
    const wchar_t* detail;
  };
  const Row rows[] = {
      {"unauthorized", 401, L"Unauthorized", true, L"", L"", SignInProblem::WrongCredentials, L"401 Unauthorized"},
      {"proxy refusal", 407, L"Proxy Authentication Required", true, L"", L"", SignInProblem::WrongCredentials,
       L"407 Proxy Authentication Required"},
      {"disabled", 403, L"Forbidden", true, L"701", L"", SignInProblem::UserDisabled, L"403 Forbidden"},
      {"expired", 403, L"Forbidden", true, L"702", L"", SignInProblem::PasswordExpired, L"403 Forbidden"},
      {"flow failed", 430, L"Flow Failed", true, L"", L"", SignInProblem::ConnectionLost, L"430 Flow Failed"},
      {"busy registrar", 503, L"Service Unavailable", true, L"", L"", SignInProblem::ServerError,
       L"503 Service Unavailable"},
      {"no phrase", 500, L"", true, L"", L"", SignInProblem::ServerError, L"500"},
      {"not reached", 503, L"Service Unavailable", false, L"", L"", SignInProblem::ServerUnreachable,
       L"the connection was refused"},
      {"silence", 408, L"Request Timeout", false, L"", L"", SignInProblem::ServerUnreachable, L"no answer in time"},
      {"refused certificate", 503, L"Service Unavailable", false, L"",
       L"the certificate's issuer is not trusted (/CN=sip.test)", SignInProblem::CertificateNotTrusted,
       L"the certificate's issuer is not trusted (/CN=sip.test)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SignInFailure failure =
        mdl::SignInFailureOfRegistration(L"sip.test:5061", row.status, row.phrase, row.fromServer, row.warning,
                                         row.certificate);
    EXPECT_EQ(failure.problem, row.problem);
    EXPECT_EQ(failure.detail, row.detail);
    EXPECT_EQ(failure.host, L"sip.test:5061");
  }
}

TEST(SignInFailureTest, TheLogLineSaysTheProblemTheServerAndTheRetry) {
  SignInFailure failure;
  failure.problem = SignInProblem::ServerUnreachable;
  failure.host = L"config.test";
  failure.detail = L"the connection was refused";
  failure.retryInSeconds = 20;
  EXPECT_EQ(mdl::DescribeSignInFailure(failure),
            L"server unreachable (config.test): the connection was refused; retrying in 20 s");
  failure.retryInSeconds = 0;
  EXPECT_EQ(mdl::DescribeSignInFailure(failure),
            L"server unreachable (config.test): the connection was refused; retrying now");
  failure.retryInSeconds = -1;
  failure.host.clear();
  EXPECT_EQ(mdl::DescribeSignInFailure(failure), L"server unreachable: the connection was refused; no retry scheduled");
}

// The server's name as the user gave it, never the credentials an address
// may carry.
TEST(SignInFailureTest, TheHostOfAnAddressLeavesItsCredentialsOut) {
  EXPECT_EQ(mdl::HostOfUrl(L"https://config.test:8443/vozerudiv/userinfo.xml?t=1"), L"config.test:8443");
  EXPECT_EQ(mdl::HostOfUrl(L"https://alice:secret@config.test/x"), L"config.test");
  EXPECT_EQ(mdl::HostOfUrl(L"config.test"), L"config.test");
  EXPECT_EQ(mdl::HostOfUrl(L"http://[::1]:80?x"), L"[::1]:80");
}

}  // namespace
