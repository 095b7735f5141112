#pragma once

#include <map>
#include <string>

#include "engine/contact/remote_id.h"
#include "sip_manager/call_types.h"

namespace mdl {

// The dialog an outgoing call replaces, with what the one who asked for the
// call knows of it: the replaced party and properties such as "subject" and
// "x-camp-on-duration". Copied as a whole.
struct ReplacedDialog {
  ReplaceDialogInfo dialog;
  RemoteId party;
  std::map<std::wstring, std::wstring> properties;
};

}  // namespace mdl
