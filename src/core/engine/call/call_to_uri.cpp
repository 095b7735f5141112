/*
 * Converts the text to UTF-8, parses it as a name-address and reduces the manager's returned call
 * to a yes or no.
 */
#include "engine/call/call_to_uri.h"

#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_manager.h"
#include "resip/data.h"
#include "resip/name_addr.h"

namespace mdl {

bool CreateOutgoingCallTo(ILocalCallManager& calls, const std::wstring& uri) {
  const resip::NameAddr target(resip::Data(brisol::WideToUtf8(uri)));
  return calls.CreateOutgoing(target, true) != nullptr;
}

}  // namespace mdl
