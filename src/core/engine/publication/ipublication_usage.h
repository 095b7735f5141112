#pragma once

#include <optional>

#include "brisolutils/signal.h"
#include "engine/istoppable.h"
#include "resip/token.h"

namespace resip {
class Contents;
}

namespace mdl {

// A document of the user's own kept published on the server (RFC 3903),
// as its owner sees it. GUI thread.
class IPublicationUsage : public IStoppable {
 public:
  typedef Signal<void(long)> TerminatedSignal;

  // The server's entity tag of the publication now; none before its first
  // success and after a removal.
  virtual std::optional<resip::Token> GetEntityTag() const = 0;
  // A new state of the document, sent now (or as soon as the server has
  // answered what is on its way); it is also the one published again after
  // an end.
  virtual void Update(const resip::Contents& body) = 0;
  // The publication ended without a stop: the failure's status code, or 0
  // when the server removed it. It is published again by itself later.
  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;
};

}  // namespace mdl
