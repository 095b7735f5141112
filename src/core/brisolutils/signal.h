#pragma once

#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <cstddef>
#include <utility>

template <typename Signature>
class Signal;

// The signal a manager exposes to its listeners. Slots run synchronously on the
// emitting thread in the order they were connected; an exception from a slot
// leaves the emission and reaches the emitter.
//
// A slot may destroy the object that owns the signal while it fires (a listener
// that tears the manager down on its last event): the emission keeps the
// underlying signal alive until it returns, and the slots after that one are
// not called any more.
template <typename Result, typename... Args>
class Signal<Result(Args...)> : private boost::noncopyable {
  typedef boost::signals2::signal<Result(Args...)> Impl;

 public:
  typedef typename Impl::slot_type Slot;
  // Dropping the last copy disconnects the slot.
  typedef boost::shared_ptr<boost::signals2::scoped_connection> Connection;

  Signal() : impl_(boost::make_shared<Impl>()) {}

  ~Signal() {
    // An emission in progress still holds the signal; the slots it has not
    // reached yet would be told about an owner that is gone, perhaps through
    // arguments that referred to it.
    impl_->disconnect_all_slots();
  }

  Connection Connect(const Slot& slot) {
    return boost::make_shared<boost::signals2::scoped_connection>(
        impl_->connect(slot, boost::signals2::at_back));
  }

  // For a signature with a result, the last slot's answer, empty without slots.
  typename Impl::result_type operator()(Args... args) const {
    const boost::shared_ptr<Impl> emitting(impl_);
    return (*emitting)(std::forward<Args>(args)...);
  }

  bool HasConnections() const { return !impl_->empty(); }
  std::size_t NumSlots() const { return impl_->num_slots(); }

 private:
  const boost::shared_ptr<Impl> impl_;
};
