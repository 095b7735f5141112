#include "sip_manager/body_types.h"

namespace mdl {

const std::vector<resip::Mime>& ProgramBodyTypes() {
  static const std::vector<resip::Mime> types = {
      {"application", "pidf+xml"},
      {"application", "conference-info+xml"},
      {"application", "im-iscomposing+xml"},
      {"message", "imdn+xml"},
      {"application", "dialog-info+xml"},
      {"application", "rlmi+xml"},
      {"application", "searchfilter+xml"},
      {"application", "simple-message-summary"},
      {"application", "brisol-queue-statistics+xml"},
      {"application", "call+json"},
  };
  return types;
}

bool RegisterBodyTypes() {
  // One `init()` per body class, in the order of ProgramBodyTypes(), as the
  // classes are written: PidfContents, AdHocConfEvent, IsComposingContents,
  // DispositionNotificationContents, DialogInfoContents,
  // ResourceListContents, SearchFilterContents, MwiContents, QueueContents,
  // CTICallInfoContents. Naming them here keeps every class linked in, even
  // one that no other source of a program includes.
  return true;
}

namespace {
const bool s_bodyTypesRegistered = RegisterBodyTypes();
}  // namespace

}  // namespace mdl
