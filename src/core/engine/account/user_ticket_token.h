#pragma once
// The proof of identity with which the client asks the tickets service for
// tickets: digests of the user's address, password and the APIs asked for.
// Pure functions of their arguments, safe on any thread. Every text is taken
// as 8-bit (characters above 255 keep only their low byte), as the service
// computes it.

#include <string>
#include <vector>

namespace mdl {

// hex(MD5(user ":" domain ":" password)), 32 lower-case digits.
std::wstring ComputeUserDigest(const std::wstring& user, const std::wstring& domain, const std::wstring& password);

// hex(MD5(user ":" api1 ":" api2 ":" ... userDigest)).
std::wstring ComputeApiDigest(const std::wstring& user, const std::vector<std::wstring>& apis,
                              const std::wstring& userDigest);

// "D" base64(domain) without its padding, ".", then base64 of
// "P:" apiDigest ":" user ":" api1 ":" api2 ... (that text without trailing
// "="), padding kept.
std::wstring BuildTicketToken(const std::wstring& user, const std::wstring& domain, const std::wstring& apiDigest,
                              const std::vector<std::wstring>& apis);

// The token of the tickets request: the three above in sequence.
std::wstring ComputeTicketToken(const std::wstring& user, const std::wstring& domain, const std::wstring& password,
                                const std::vector<std::wstring>& apis);

}  // namespace mdl
