#include "sip_manager/body_types.h"

#include "bodies/ad_hoc_conf_event.h"
#include "bodies/cti_call_info_contents.h"
#include "bodies/dialog_info_contents.h"
#include "bodies/disposition_notification_contents.h"
#include "bodies/is_composing_contents.h"
#include "bodies/mwi_contents.h"
#include "bodies/pidf_contents.h"
#include "bodies/queue_contents.h"
#include "bodies/resource_list_contents.h"
#include "bodies/search_filter_contents.h"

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
  // In the order of ProgramBodyTypes(). Naming every class here keeps it
  // linked in, even one that no other source of a program includes.
  return PidfContents::init() && AdHocConfEvent::init() && IsComposingContents::init() &&
         DispositionNotificationContents::init() && DialogInfoContents::init() && ResourceListContents::init() &&
         SearchFilterContents::init() && MwiContents::init() && QueueContents::init() && CTICallInfoContents::init();
}

namespace {
const bool s_bodyTypesRegistered = RegisterBodyTypes();
}  // namespace

}  // namespace mdl
