#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "messaging/chat_window/chat_services.h"

namespace mdl {
class Contact;
class ListContact;
class Presentity;
}  // namespace mdl

namespace gui {

// A presentity the engine keeps, as the chat window reads it. The window
// holds it as long as it is open, so the peer's presence outlives a list
// that drops the entry. GUI thread.
std::shared_ptr<IChatPresence> MakePresentityChatPresence(const boost::shared_ptr<mdl::Presentity>& presentity);

// The presence the program knows for a chat peer: the contact's own
// presentity, else that of the contact list entry at the peer's address
// (URI parameters ignored) among the listed ones; null when there is neither.
// The contact list entry at the peer's address (URI parameters ignored)
// among the listed ones; null when none is there.
boost::shared_ptr<mdl::ListContact> FindListedContact(const boost::shared_ptr<mdl::Contact>& peer,
                                                      const std::vector<boost::shared_ptr<mdl::ListContact>>& listed);

std::shared_ptr<IChatPresence> FindChatPresence(const boost::shared_ptr<mdl::Contact>& peer,
                                                const std::vector<boost::shared_ptr<mdl::ListContact>>& listed);

}  // namespace gui
