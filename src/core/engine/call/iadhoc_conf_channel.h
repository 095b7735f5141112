#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"

namespace mdl {
namespace adhocconf {

// The account's one ad-hoc conference over the conference server, there
// whether or not a conference runs. GUI thread.
class IAdHocConfChannel {
 public:
  using Ptr = boost::shared_ptr<IAdHocConfChannel>;
  using ConfSignal = Signal<void(Ptr)>;

  virtual ~IAdHocConfChannel() = default;

  // The state of the conference's call (ILocalCallChannel::State);
  // StateTerminated while there is none.
  virtual ILocalCallChannel::State GetState() const = 0;
  // For log lines: the conference's address, empty without a conference.
  virtual std::wstring GetIdentity() const = 0;
  virtual ConfSignal::Connection ConnectOnConfCallCreated(const ConfSignal::Slot& slot) = 0;
  virtual ConfSignal::Connection ConnectOnConfCallTerminated(const ConfSignal::Slot& slot) = 0;
};

}  // namespace adhocconf
}  // namespace mdl
