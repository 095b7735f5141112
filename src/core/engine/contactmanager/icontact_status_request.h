#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/contactmanager/contact_documents.h"

namespace mdl {
namespace contact {

// A contact's status in the user's lists, read and set on the server; the
// caller owns it and may use it for any number of Get and Set.
class IContactStatusRequest {
 public:
  // The request, the HTTP status, the transfer code, the status.
  typedef Signal<void(boost::shared_ptr<IContactStatusRequest>, long, long, const ContactStatus&)> DoneSignal;

  virtual ~IContactStatusRequest() = default;
  // Nothing while a Get is pending: its answer reaches every listener.
  virtual void Get() = 0;
  virtual void Set(const ContactStatus& status) = 0;
  virtual const std::wstring& GetId() const = 0;
  virtual DoneSignal::Connection ConnectGetDone(const DoneSignal::Slot& slot) = 0;
  virtual DoneSignal::Connection ConnectSetDone(const DoneSignal::Slot& slot) = 0;
};

}  // namespace contact
}  // namespace mdl
