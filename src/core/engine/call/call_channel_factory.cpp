/*
 * Builds incoming and outgoing calls, ordinary or intercom, from a shared context, a remote
 * address and a media maker. An ordinary call is made in two steps, first the LocalCallChannel
 * that does the work and then the proxy around it, while an intercom call is handed out directly.
 * Callers get the same pointer type either way and need not know which kind they hold.
 */
#include "engine/call/call_channel_factory.h"

#include <boost/make_shared.hpp>

#include "engine/call/intercom_call_channel.h"
#include "engine/call/local_call_channel_proxy.h"
#include "resip/name_addr.h"

namespace mdl {

namespace {

// GUI thread only.
std::int32_t s_channelCounter = 0;

// The old value is used and then raised, so the first call gets "0" and the next "1". The counter
// has no lock, so uniqueness rests on the single thread.
std::wstring NextChannelId() { return std::to_wstring(s_channelCounter++); }

}  // namespace

ILocalCallChannel::Ptr CreateIncomingChannel(const CallChannelContext& context, const resip::NameAddr& remoteParty,
                                             const CallMediaMaker& makeMedia,
                                             const std::optional<resip::NameAddr>& extraAddress, std::wstring subject,
                                             int autoAnswerDelayMs) {
  auto channel = boost::make_shared<LocalCallChannel>(NextChannelId(), context, remoteParty, makeMedia,
                                                      std::move(subject), autoAnswerDelayMs);
  // Set before the proxy is created, so the proxy is built around a leg that already has the
  // address.
  if (extraAddress) channel->SetExtraAddress(*extraAddress);
  const auto proxy = LocalCallChannelProxy::Create(context, channel);
  // The proxy is a separate object with its own setter, so it is told as well.
  if (extraAddress) proxy->SetExtraAddress(*extraAddress);
  return proxy;
}

ILocalCallChannel::Ptr CreateOutgoingChannel(const CallChannelContext& context, const resip::NameAddr& target,
                                             const CallMediaMaker& makeMedia, bool outgoingFlag) {
  return LocalCallChannelProxy::Create(
      context, boost::make_shared<LocalCallChannel>(NextChannelId(), context, target, makeMedia, outgoingFlag));
}

ILocalCallChannel::Ptr CreateIncomingIntercomChannel(const CallChannelContext& context,
                                                     const resip::NameAddr& remoteParty,
                                                     const CallMediaMaker& makeMedia,
                                                     const std::optional<resip::NameAddr>& extraAddress,
                                                     std::wstring subject, int autoAnswerDelayMs) {
  auto channel = boost::make_shared<IntercomCallChannel>(NextChannelId(), context, remoteParty, makeMedia,
                                                         std::move(subject), autoAnswerDelayMs);
  // Once is enough here, since no proxy stands in front of the channel.
  if (extraAddress) channel->SetExtraAddress(*extraAddress);
  return channel;
}

ILocalCallChannel::Ptr CreateOutgoingIntercomChannel(const CallChannelContext& context, const resip::NameAddr& target,
                                                     const CallMediaMaker& makeMedia, bool outgoingFlag) {
  return boost::make_shared<IntercomCallChannel>(NextChannelId(), context, target, makeMedia, outgoingFlag);
}

}  // namespace mdl
