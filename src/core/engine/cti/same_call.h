#pragma once

#include "engine/cti/icti_device_info_manager.h"

namespace mdl {

class ICTICallChannel;
class IRemoteCallChannel;
class RemoteId;

// One party named two ways: the server's call control names a party by
// number and address, the SIP side often by its address alone ("bob" and
// "bob@example.com" are one).
bool IsSameParty(const RemoteId& one, const RemoteId& other);

// The server reports a call of the user's both through its call control
// and through the user's dialog list: the dialog is the call the server
// controls when it names one of that call's ids, or, from a server whose
// dialog list names no id of its call control, when both run on another
// device of the user with the party the user talks to.
bool IsSameCall(const ICTICallChannel& cti, const IRemoteCallChannel& call);

// Whether the user's device list names a device besides this program's own
// (the list always holds that one): only then is there another device a
// call can be moved here from, and a call's row offers the server's "Move
// here".
inline bool ListsAnotherDevice(const ICTIDeviceInfoManager* devices) {
  return devices != nullptr && devices->GetCTIDeviceInfoList().size() >= 2;
}

}  // namespace mdl
