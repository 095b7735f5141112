#pragma once

#include <string>
#include <vector>

namespace mdl {

// The program's own judgement of a server's certificate chain, as its TLS
// users (SIP over TLS, HTTPS) make it: the chain leads to a certificate of
// the folder (OpenSSL's hash-directory form, the certificate store's), every
// certificate on the way is valid now and may serve its place, and the
// server's certificate names the host (a DNS name, or an address as an
// IP-address name). For what verifies servers outside the engine (the web
// pages' engine), which must trust exactly what the program trusts.
//
// `chainPem`: the server's certificate first, then those it sent towards its
// authority, each as PEM text. Empty when the chain is trusted; otherwise
// why not, in words ("the certificate is not trusted").
std::wstring WhyServerChainIsUntrusted(const std::wstring& certFolder, const std::vector<std::string>& chainPem,
                                       const std::string& host);

}  // namespace mdl
