/*
 * Picks the text shown for one outbound line by testing, in order, for a missing entry, an
 * anonymous one and then the entry's type.
 */
#include "ui/server_forms/caller_id_text.h"

#include "engine/callrouting/ioutbound_call_routing_entry.h"
#include "ui/base/translate.h"

namespace gui {

std::wstring GetCallerIdText(boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry) {
  using namespace mdl::callrouting;
  if (!entry) return std::wstring();
  if (entry->IsAnonymous()) return Tr("Anonymous");
  std::wstring kind;
  switch (entry->GetType()) {
    case Acd:
    case AcdLight:
    case Attendant: kind = entry->GetName().empty() ? Tr("Unavailable") : entry->GetName(); break;
    case Switchboard: kind = Tr("Switchboard"); break;
    case OfficeFixed: kind = Tr("Business"); break;
    case PrivateFixed: kind = Tr("Private"); break;
    case OfficeMobile:
    case PrivateMobile: kind = Tr("Mobile"); break;
    default: kind = Tr("Other"); break;
  }
  return entry->GetNumber() + L" (" + kind + L")";
}

}  // namespace gui
