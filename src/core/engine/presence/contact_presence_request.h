#pragma once
// The server's presence resource of one person (the user or a contact whose
// presence the user may change): its address and the document a change
// sends.

#include <string>

namespace mdl {
class IUserAccount;
}

namespace mdl::presence {

// Which parts of a person's presence the document changes; those left out
// are not written at all.
struct ContactPresenceParts {
  bool activity = true;
  bool note = true;
  bool role = true;
};

// "<base>/api/contacts/info/<domain>/<address>/presence?t=<user ticket>&
// forcePremappedDiversion=<flag>": an empty address is the user's own
// ("<user id>@<domain>"). Path parts and the ticket are percent-encoded.
std::wstring BuildContactPresenceUrl(IUserAccount& account, const std::wstring& address, bool forcePremappedDiversion);

// The document of the change, without declaration or blanks. An empty
// expiration is "never", "untilnextworkingday" "nextworkingday";
// availability 1 is "true", 2 "false", anything else leaves it out.
std::string BuildContactPresenceDocument(const std::wstring& activityId, int availability,
                                         const std::wstring& expiration, const std::wstring& role,
                                         const std::wstring& note, const ContactPresenceParts& parts = {});

// The same change as a PIDF body for a server that takes a person document
// at its "set-presence-url": the entity "sip:<address>", and every part
// written even when empty.
std::string BuildContactPidfDocument(const std::wstring& address, const std::wstring& activityId, int availability,
                                     const std::wstring& expiration, const std::wstring& role,
                                     const std::wstring& note);

}  // namespace mdl::presence
