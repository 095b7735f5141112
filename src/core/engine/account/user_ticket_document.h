#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {

// The tickets service's answer: a ticket's name, its token, and the APIs the
// token opens.
struct UserTicketDocument {
  std::wstring name;
  std::wstring token;
  std::vector<std::wstring> allowedApis;  // in document order
};

// Reads a "userTicket" answer (bytes as received). Never fails: an answer
// that is no such document, or that breaks off, gives what was read before
// (logged), an empty document at worst.
boost::shared_ptr<UserTicketDocument> ParseUserTicketDocument(const std::string& body);

}  // namespace mdl
