#pragma once

#include <string>

#include "engine/moxtra/imoxtra.h"

namespace mdl {
namespace moxtra {

// The telephony server's JSON answers for the collaboration service. Each
// throws (std::exception) when the text is not JSON within the bounds of
// brisolutils/json_input.h or a required key is missing or unreadable.

// Requires "clientId", "clientSecret", "orgId" and "mode"; "apiUrl",
// "appUrl", "jsUrl" and "wssUrl" may be missing. Each child of
// "linkedOrganisations"."organisations" with a non-empty "domain" and
// "collaborationOrgId" adds a pair; a domain that comes again keeps its first.
IMoxtra::Credentials ReadCredentials(const std::wstring& json);

// Requires "access_token", "token_type", "scope" and an integer "expires_in".
IMoxtra::AccessToken ReadAccessToken(const std::wstring& json);

}  // namespace moxtra
}  // namespace mdl
