#pragma once

#include "resip/stack/message.h"
#include "resip/tuple.h"

namespace resip {

// A connection (flow) a usage depended on has ended; sent to the Postables
// registered with the dialog usage manager for connection termination.
class ConnectionTerminated : public Message {
 public:
  explicit ConnectionTerminated(const Tuple& flow) : flow_(flow) {}
  const Tuple& getFlow() const { return flow_; }
  unsigned long getFlowKey() const { return flow_.mFlowKey; }
  std::ostream& encodeBrief(std::ostream& out) const override { return out << "ConnectionTerminated " << flow_; }

 private:
  Tuple flow_;
};

// Asks the stack to close a connection (see SipStack::post).
class TerminateFlow : public Message {
 public:
  explicit TerminateFlow(const Tuple& flow) : flow_(flow) {}
  const Tuple& getFlow() const { return flow_; }
  std::ostream& encodeBrief(std::ostream& out) const override { return out << "TerminateFlow " << flow_; }

 private:
  Tuple flow_;
};

}  // namespace resip
