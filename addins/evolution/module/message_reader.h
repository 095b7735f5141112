#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/contact_record.h"

typedef struct _CamelFolder CamelFolder;
typedef struct _CamelMimeMessage CamelMimeMessage;
typedef struct _EContact EContact;
typedef struct _EShell EShell;
typedef struct _GCancellable GCancellable;

namespace pellwick {

// The sender's e-mail address of a message of the folder, empty when it
// has none.
std::string SenderAddress(CamelFolder* folder, const std::string& uid);

// The message's readable text: its first text/plain part, else its first
// text/html part without the markup; converted from the part's character
// set. Answers once, on the mail client's loop, unless cancelled.
void FetchMessageText(CamelFolder* folder, const std::string& uid, GCancellable* cancellable,
                      std::function<void(const std::wstring&)> done);
std::wstring MessageText(CamelMimeMessage* message);

ContactRecord ToContactRecord(EContact* contact);

// The contact of the default address book with that e-mail address; none
// when there is none or the address book cannot be read (or this build of
// the module has no address-book client). Answers once unless cancelled.
void LookupContactByEmail(EShell* shell, const std::string& email, GCancellable* cancellable,
                          std::function<void(const std::optional<ContactRecord>&)> done);

}  // namespace pellwick
