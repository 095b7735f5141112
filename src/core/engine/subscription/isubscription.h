#pragma once

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>

#include "brisolutils/signal.h"
#include "engine/istoppable.h"
#include "resip/shared_ptr.h"

namespace resip {
class Contents;
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class SubscriptionUac;

// One SUBSCRIBE dialog as the package usages see it. GUI thread.
class ISubscription : public IStoppable {
 public:
  // A usage met a NOTIFY body of a kind its package does not read; the
  // NOTIFY is answered 415.
  struct UnknownMediaTypeException : virtual boost::exception, virtual std::exception {};

  typedef Signal<void(const resip::Contents*)> UpdatedSignal;
  typedef Signal<void(long, const std::wstring&)> TerminatedSignal;

  // Bodies of accepted active NOTIFYs (null for a NOTIFY without a body).
  virtual UpdatedSignal::Connection ConnectOnUpdated(const UpdatedSignal::Slot& slot) = 0;
  // The dialog ended without a stop asked for: the response code (0 without
  // a final response) and the Subscription-State reason.
  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;

  // A re-SUBSCRIBE now; false when one is already pending, when stopping or
  // stopped, or without a live dialog.
  virtual bool RequestRefresh() = 0;
  // A refresh was sent and no NOTIFY has answered it yet.
  virtual bool IsRefreshPending() const = 0;
  virtual bool IsHandleValid() const = 0;
  // A copy rides on every SUBSCRIBE of the dialog from now on (null: none).
  virtual void SetContents(const resip::Contents* contents) = 0;

  // What a new dialog for the same resource needs.
  virtual const resip::Contents* GetContents() const = 0;
  virtual resip::SharedPtr<resip::UserProfile> GetUserProfile() const = 0;
  virtual const resip::Uri& GetResourceUri() const = 0;
  virtual SubscriptionUac& GetSubscriptionUac() const = 0;
};

}  // namespace mdl
