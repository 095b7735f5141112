#pragma once

#include <memory>
#include <ostream>

namespace resip {

// Something the stack or the dialog usage manager hands to a component
// that asked for it (a Postable).
class Message {
 public:
  virtual ~Message() = default;
  // One line naming the message, for logs.
  virtual std::ostream& encodeBrief(std::ostream& out) const = 0;
};

// A receiver of messages; it owns what it is given.
class Postable {
 public:
  virtual ~Postable() = default;
  virtual void post(std::unique_ptr<Message> message) = 0;
};

}  // namespace resip
