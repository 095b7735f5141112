#pragma once

#include <memory>
#include <string>

#include "engine/addressbook/address_book_searcher.h"

namespace mdl::addressbook {

// The helper's file name, beside the program.
inline constexpr const char* kAddressBookHelperName = "vozerudiv-addressbook";

// The searcher of the program: the address books in a helper process
// (`program`), started with the first search and spoken to over a socket
// pair of the two alone (nothing on the session bus that others could
// reach). The helper that dies, sends what cannot be read or stops taking
// requests ends every search waiting on it with a failure; a store's
// time-out (Unresponsive) ends it too. The next search starts a new one.
// GUI thread's GLib context.
std::shared_ptr<IAddressBookSearcher> MakeAddressBookHelper(const std::string& program);

}  // namespace mdl::addressbook
