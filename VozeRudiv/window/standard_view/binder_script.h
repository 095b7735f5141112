#pragma once

#include <string>

namespace mdl {
class ListContact;
}

namespace gui {

class MoxtraDetails;

// "showOrCreateBinder" of the contact's address and, when the collaboration
// service links the address's domain to an organisation, that
// organisation: the script that opens the contact's conversation in the
// collaboration page. Both are outside text, so they go in as string
// literals they cannot leave. `details` may be null (no organisation).
std::wstring BinderScriptFor(mdl::ListContact& contact, MoxtraDetails* details);

}  // namespace gui
