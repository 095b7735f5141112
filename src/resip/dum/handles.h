/*
 * Names a weak handle type for each usage, dialog and dialog set class while only forward
 * declaring those classes, so code can store and pass handles without the full definitions.
 * Checking or following a handle does a dynamic_cast to the class, so code that does either must
 * include the class's complete definition first.
 */
#pragma once

#include "resip/dum/handle.h"

namespace resip {

class AppDialog;
class AppDialogSet;
class ClientInviteSession;
class ClientOutOfDialogReq;
class ClientPagerMessage;
class ClientPublication;
class ClientRegistration;
class ClientSubscription;
class InviteSession;
class ServerInviteSession;
class ServerOutOfDialogReq;
class ServerPagerMessage;
class ServerSubscription;

using AppDialogHandle = Handle<AppDialog>;
using AppDialogSetHandle = Handle<AppDialogSet>;
using ClientInviteSessionHandle = Handle<ClientInviteSession>;
using ClientOutOfDialogReqHandle = Handle<ClientOutOfDialogReq>;
using ClientPagerMessageHandle = Handle<ClientPagerMessage>;
using ClientPublicationHandle = Handle<ClientPublication>;
using ClientRegistrationHandle = Handle<ClientRegistration>;
using ClientSubscriptionHandle = Handle<ClientSubscription>;
using InviteSessionHandle = Handle<InviteSession>;
using ServerInviteSessionHandle = Handle<ServerInviteSession>;
using ServerOutOfDialogReqHandle = Handle<ServerOutOfDialogReq>;
using ServerPagerMessageHandle = Handle<ServerPagerMessage>;
using ServerSubscriptionHandle = Handle<ServerSubscription>;

}  // namespace resip
