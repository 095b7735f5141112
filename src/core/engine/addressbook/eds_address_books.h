#pragma once
// The desktop's address books in this process, over Evolution Data Server's
// client library. Only the address-book helper (and tests) link it: the
// library brings libsoup 3, which aborts a process that also holds the web
// engine's libsoup 2.

#include <memory>

#include "engine/addressbook/address_book_searcher.h"

namespace mdl::addressbook {

// The session bus's address books: one registry connection and one client
// per book, shared by every search of the searcher. Everything runs on the
// calling thread's GLib context through the library's asynchronous calls.
std::shared_ptr<IAddressBookSearcher> MakeAddressBookSession();

}  // namespace mdl::addressbook
