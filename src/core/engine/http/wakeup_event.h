#pragma once

#include <boost/noncopyable.hpp>

namespace mdl {

// An eventfd that any thread can make readable, to end a poll early. Wake-ups
// made while nobody polls are not lost: the descriptor stays readable until
// Consume.
class WakeupEvent : private boost::noncopyable {
 public:
  // Throws std::system_error when the kernel refuses the descriptor.
  WakeupEvent();
  ~WakeupEvent();

  void Signal();
  void Consume();
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace mdl
