/*
 * Turns a failed sign-in step into a SignInFailure and that into one line of text. A registration
 * is judged by its SIP status and an HTTP transfer by its status or curl code; both give a
 * problem, which is the broad kind, and a detail, which is the particular cause. The Describe
 * functions join these with the host and the retry time.
 */
#include "engine/account/sign_in_failure.h"

namespace mdl {

namespace {

// There is no default case, so a compiler can warn when an enumerator is added without a text. The
// return after the switch covers values outside the enumeration.
const wchar_t* ProblemText(SignInProblem problem) {
  switch (problem) {
    case SignInProblem::None:
      return L"no failure";
    case SignInProblem::WrongCredentials:
      return L"wrong user name or password";
    case SignInProblem::UserDisabled:
      return L"the user is disabled";
    case SignInProblem::PasswordExpired:
      return L"the password has expired";
    case SignInProblem::ServerUnreachable:
      return L"server unreachable";
    case SignInProblem::CertificateNotTrusted:
      return L"certificate not trusted";
    case SignInProblem::ServerError:
      return L"the server refused";
    case SignInProblem::UnusableAnswer:
      return L"the server's answer could not be read";
    case SignInProblem::ConnectionLost:
      return L"connection lost";
  }
  return L"unknown failure";
}

// SignInFailureOfTransfer reports these codes as a certificate problem and other curl codes as an
// unreachable server. Code 35, a failed TLS handshake, is not among them.
bool IsCertificateCode(long curlCode) {
  // CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_CACERT_BADFILE,
  // CURLE_SSL_ISSUER_ERROR, CURLE_SSL_PINNEDPUBKEYNOTMATCH,
  // CURLE_SSL_INVALIDCERTSTATUS.
  return curlCode == 60 || curlCode == 77 || curlCode == 83 || curlCode == 90 || curlCode == 91;
}

}  // namespace

// The numbers are curl's CURLcode values. One without a text of its own keeps its number, so 18
// gives "transfer error 18".
std::wstring TransferErrorText(long curlCode) {
  switch (curlCode) {
    case 0:
      return L"no error";
    case 1:
    case 3:
      return L"the address is not usable";
    case 5:
      return L"the proxy's name could not be resolved";
    case 6:
      return L"the server's name could not be resolved";
    case 7:
      return L"the connection was refused";
    case 28:
      return L"no answer in time";
    case 35:
      return L"the secure connection failed";
    case 42:
      return L"the request was cancelled";
    case 47:
      return L"too many redirects";
    case 52:
      return L"the server closed the connection without an answer";
    case 55:
    case 56:
      return L"the connection broke";
    case 60:
      return L"the server's certificate could not be verified";
    case 63:
      return L"the answer is too long";
    case 77:
      return L"the trusted certificates could not be read";
    case 83:
      return L"the certificate's issuer is not the one expected";
    case 90:
      return L"the server's key is not the one expected";
    case 91:
      return L"the certificate's status is not valid";
    default:
      return L"transfer error " + std::to_wstring(curlCode);
  }
}

// Takes OpenSSL's verification results, which are numbered apart from curl's codes: 60 means one
// thing here and another in TransferErrorText. A code without a text is shown by number.
std::wstring CertificateProblemText(long code) {
  switch (code) {
    case 1:
      // curl's own name check, made after OpenSSL's passed, reports
      // X509_V_ERR_UNSPECIFIED.
      return L"the certificate does not name the server";
    case 2:
    case 20:
      return L"the certificate's issuer is not trusted";
    case 7:
      return L"the certificate's signature is not valid";
    case 9:
      return L"the certificate is not valid yet";
    case 10:
      return L"the certificate has expired";
    case 18:
      return L"the certificate is self-signed";
    case 19:
      return L"the certificate chain ends in a self-signed certificate that is not trusted";
    case 21:
      return L"the certificate could not be verified";
    case 23:
      return L"the certificate has been revoked";
    case 27:
    case 79:
      return L"the certificate's issuer may not issue it";
    case 62:
    case 64:
      return L"the certificate is for another server";
    default:
      return L"the certificate was refused (check " + std::to_wstring(code) + L")";
  }
}

// Whether the registrar itself answered is settled first, since a status made up locally says
// nothing about the user. The certificate text is used only when it did not answer, and the
// warning code only when it did.
SignInFailure SignInFailureOfRegistration(const std::wstring& host, long status, const std::wstring& phrase,
                                          bool fromServer, const std::wstring& warningCode,
                                          const std::wstring& certificate) {
  SignInFailure failure;
  failure.host = host;
  // 403 with "Forbidden" gives "403 Forbidden"; without a phrase it is "403", with no space after
  // it.
  const std::wstring answer = std::to_wstring(status) + (phrase.empty() ? L"" : L" " + phrase);
  if (!fromServer) {
    // sofia answers for a registrar it could not reach: a refused
    // certificate, a connection that failed, or silence.
    if (!certificate.empty()) {
      failure.problem = SignInProblem::CertificateNotTrusted;
      failure.detail = certificate;
    } else {
      // sofia says 503 for every connection it could not make or keep;
      // its own phrase would read as the registrar's.
      failure.problem = SignInProblem::ServerUnreachable;
      failure.detail = status == 408   ? L"no answer in time"
                       : status == 503 ? L"the connection was refused"
                                       : answer;
    }
    return failure;
  }
  failure.detail = answer;
  // The warning code refines only these three refusals: 403 with 702 is an expired password, while
  // 500 with 702 stays a server error.
  if (status == 401 || status == 403 || status == 407) {
    failure.problem = warningCode == L"701"   ? SignInProblem::UserDisabled
                      : warningCode == L"702" ? SignInProblem::PasswordExpired
                                              : SignInProblem::WrongCredentials;
  } else if (status == 430) {
    // 430 is SIP's "Flow Failed": the connection to the client is lost, which is no refusal of the
    // user.
    failure.problem = SignInProblem::ConnectionLost;
  } else {
    failure.problem = SignInProblem::ServerError;
  }
  return failure;
}

std::wstring HostOfUrl(const std::wstring& url) {
  std::wstring::size_type from = url.find(L"://");
  from = from == std::wstring::npos ? 0 : from + 3;
  const std::wstring::size_type to = url.find_first_of(L"/?#", from);
  std::wstring host = url.substr(from, to == std::wstring::npos ? std::wstring::npos : to - from);
  // Credentials in the address are nobody's business in a log line.
  const std::wstring::size_type at = host.rfind(L'@');
  // The last "@" is the one that counts, so a password that contains an "@" is removed whole.
  if (at != std::wstring::npos) host.erase(0, at + 1);
  return host;
}

SignInFailure SignInFailureOfTransfer(const std::wstring& host, long curlCode, long status,
                                      const std::wstring& certificate) {
  SignInFailure failure;
  failure.host = host;
  // Any HTTP status means that the server answered, so it decides before the curl code is looked
  // at: 403 gives WrongCredentials with "HTTP 403", and 500 gives ServerError.
  if (status != 0) {
    failure.problem = status == 401 || status == 403 ? SignInProblem::WrongCredentials : SignInProblem::ServerError;
    failure.detail = L"HTTP " + std::to_wstring(status);
    return failure;
  }
  if (IsCertificateCode(curlCode)) {
    failure.problem = SignInProblem::CertificateNotTrusted;
    // The caller's certificate text is preferred, as it can name the cause where the curl code is
    // general.
    failure.detail = certificate.empty() ? TransferErrorText(curlCode) : certificate;
    return failure;
  }
  failure.problem = SignInProblem::ServerUnreachable;
  // Neither a status nor a curl code leaves nothing to name but the silence.
  failure.detail = curlCode != 0 ? TransferErrorText(curlCode) : L"no answer";
  return failure;
}

// Empty parts are left out with their punctuation. WrongCredentials with host "pbx" and detail
// "403 Forbidden" reads "wrong user name or password (pbx): 403 Forbidden".
std::wstring DescribeSignInProblem(const SignInFailure& failure) {
  std::wstring text = ProblemText(failure.problem);
  if (!failure.host.empty()) text += L" (" + failure.host + L")";
  if (!failure.detail.empty()) text += L": " + failure.detail;
  return text;
}

std::wstring DescribeSignInFailure(const SignInFailure& failure) {
  std::wstring text = DescribeSignInProblem(failure);
  // Zero and negative differ: 0 is a retry at once, 5 reads "; retrying in 5 s", and a negative
  // value means that none is planned, which is said only when there is a problem.
  if (failure.retryInSeconds == 0) {
    text += L"; retrying now";
  } else if (failure.retryInSeconds > 0) {
    text += L"; retrying in " + std::to_wstring(failure.retryInSeconds) + L" s";
  } else if (failure.problem != SignInProblem::None) {
    text += L"; no retry scheduled";
  }
  return text;
}

}  // namespace mdl
