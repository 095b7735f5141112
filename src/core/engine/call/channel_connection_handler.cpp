/*
 * Subscribes one events handler to the signals of one call leg and passes each report on with its
 * arguments unchanged. The constructor makes all the connections and the destructor drops them, so
 * the object's lifetime is exactly the time the leg is watched.
 */
#include "engine/call/channel_connection_handler.h"

#include "engine/call/ilocal_channel_events_handler.h"

namespace mdl {

ChannelConnectionHandler::ChannelConnectionHandler(ILocalChannelEventsHandler& handler,
                                                   const ILocalCallChannel::Ptr& channel)
    : channel_(channel) {
  using Ptr = ILocalCallChannel::Ptr;
  // The slots capture this plain pointer and neither the object nor the leg's shared pointer. The
  // leg's signals therefore do not keep the leg alive in a cycle, but the handler must outlive
  // this object.
  ILocalChannelEventsHandler* h = &handler;
  // The channel is dereferenced at once, so it must not be null.
  ILocalCallChannel& c = *channel_;
  // Each returned connection must be stored: it is a scoped connection, and dropping it would end
  // the subscription immediately.
  connections_.push_back(c.ConnectOnStopped([h](IStoppable& s) { h->OnChannelStopped(s); }));
  connections_.push_back(c.ConnectOnStateChanged([h](Ptr p) { h->OnStateChanged(p); }));
  // The three levels are all int, so a changed order would still compile and mix up the values.
  connections_.push_back(
      c.ConnectOnLevelsChanged([h](Ptr p, int in, int out, int quality) { h->OnLevelsChanged(p, in, out, quality); }));
  connections_.push_back(c.ConnectOnDurationChanged(
      [h](Ptr p, const boost::posix_time::time_duration& d) { h->OnDurationChanged(p, d); }));
  connections_.push_back(
      c.ConnectOnEncryptionChanged([h](Ptr p, const RTPEncryptionLevel& l) { h->OnEncryptionChanged(p, l); }));
  connections_.push_back(c.ConnectOnTransferCompleted(
      [h](Ptr p, long code, const std::wstring& to) { h->OnTransferComplete(p, code, to); }));
  connections_.push_back(c.ConnectOnMicLevelTooLow([h](Ptr p, bool low) { h->OnMicLevelTooLow(p, low); }));
  connections_.push_back(
      c.ConnectOnIncompatibleMedia([h](Ptr p, const std::wstring& text) { h->OnIncompatibleMedia(p, text); }));
  connections_.push_back(c.ConnectOnHoldReminder([h](Ptr p) { h->OnHoldReminder(p); }));
  // The same holds for the two flags: success comes first, then whether the request was a start.
  connections_.push_back(c.ConnectOnRecordingRequestCompleted(
      [h](Ptr p, bool ok, bool start, long code) { h->OnRecordingRequestCompleted(p, ok, start, code); }));
  connections_.push_back(c.ConnectOnAnswerRequested([h](Ptr p) { h->OnAnswerRequested(p); }));
  connections_.push_back(c.ConnectOnTalk([h](Ptr p) { h->OnTalk(p); }));
  connections_.push_back(c.ConnectOnHold([h](Ptr p) { h->OnHold(p); }));
  // From here on the signals pass the call as an ICallControl reference, so a handler that needs
  // to keep it gets no shared pointer from the report.
  connections_.push_back(
      c.ConnectOnTerminated([h](ICallControl& cc, int reason, int detail) { h->OnTerminated(cc, reason, detail); }));
  connections_.push_back(c.ConnectOnHoldSucceeded([h](ICallControl& cc) { h->OnHoldSucceeded(cc); }));
  connections_.push_back(c.ConnectOnHoldFailed([h](ICallControl& cc) { h->OnHoldFailed(cc); }));
  connections_.push_back(c.ConnectOnUnholdSucceeded([h](ICallControl& cc) { h->OnUnholdSucceeded(cc); }));
  connections_.push_back(c.ConnectOnUnholdFailed([h](ICallControl& cc) { h->OnUnholdFailed(cc); }));
  connections_.push_back(c.ConnectOnTransferSucceeded([h](ICallControl& cc) { h->OnTransferSucceeded(cc); }));
  connections_.push_back(c.ConnectOnTransferUnsuccessful([h](ICallControl& cc) { h->OnTransferUnsuccessful(cc); }));
}

// Disconnecting comes before the leg is released, as this may be the last reference to it.
ChannelConnectionHandler::~ChannelConnectionHandler() { connections_.clear(); }

}  // namespace mdl
