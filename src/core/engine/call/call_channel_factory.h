#pragma once

#include <optional>
#include <string>

#include "engine/call/local_call_channel.h"

namespace mdl {

// Every call of the process gets its id here: the decimal text of one
// counter that starts at 0 and is never reset, so ids are unique over the
// whole run and grow in creation order across every kind of call. A
// creation that fails has used its number all the same.

// Ordinary calls come behind their mdl::LocalCallChannelProxy, which is what
// the rest of the program holds; intercom calls come bare.

// An incoming call; `extraAddress` is a further address of the caller.
ILocalCallChannel::Ptr CreateIncomingChannel(const CallChannelContext& context, const resip::NameAddr& remoteParty,
                                             const CallMediaMaker& makeMedia,
                                             const std::optional<resip::NameAddr>& extraAddress, std::wstring subject,
                                             int autoAnswerDelayMs);

// An outgoing call to `target`; `outgoingFlag` marks a hidden auxiliary call
// that the manager keeps out of its ordinary lists and that holds no others.
ILocalCallChannel::Ptr CreateOutgoingChannel(const CallChannelContext& context, const resip::NameAddr& target,
                                             const CallMediaMaker& makeMedia, bool outgoingFlag);

// The same for intercom calls (mdl::IntercomCallChannel): answered by the
// callee's client itself, with reduced controls.
ILocalCallChannel::Ptr CreateIncomingIntercomChannel(const CallChannelContext& context,
                                                     const resip::NameAddr& remoteParty,
                                                     const CallMediaMaker& makeMedia,
                                                     const std::optional<resip::NameAddr>& extraAddress,
                                                     std::wstring subject, int autoAnswerDelayMs);
ILocalCallChannel::Ptr CreateOutgoingIntercomChannel(const CallChannelContext& context, const resip::NameAddr& target,
                                                     const CallMediaMaker& makeMedia, bool outgoingFlag);

}  // namespace mdl
