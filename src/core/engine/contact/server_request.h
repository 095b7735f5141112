#pragma once

#include <memory>
#include <string>

namespace mdl {

class IHttpRequest;
class IUserAccount;

// An in-memory GET of a URL that the server handed out (a vCard, a
// picture): with the account's credentials when it is the server's own
// ("/server/address" or the configuration's base URL: scheme, host and
// port), without any for another host, so that a card cannot send the
// user's password elsewhere. Throws what making the request throws.
std::unique_ptr<IHttpRequest> MakeServerRequest(IUserAccount& account, const std::wstring& url);

}  // namespace mdl
