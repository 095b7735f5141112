#pragma once

#include <boost/shared_ptr.hpp>

namespace mdl {
class ILocalCallChannel;
class IQueueManager;
class ListContact;
}  // namespace mdl

namespace gui {

// An attendant's messages about a call to a colleague ("<caller> tried to
// call you"), as the contact rows' "about this call" buttons ask for them.
// The messages' composer implements it. GUI thread.
class ICallMessages {
 public:
  virtual ~ICallMessages() = default;
  // The server's contact-information API answers: the messages can be made.
  virtual bool IsApiAvailable() const = 0;
  virtual void CreateEmail(const boost::shared_ptr<mdl::ListContact>& recipient,
                           const boost::shared_ptr<mdl::ILocalCallChannel>& call) = 0;
  virtual void CreateSms(const boost::shared_ptr<mdl::ListContact>& recipient,
                         const boost::shared_ptr<mdl::ILocalCallChannel>& call) = 0;
};

// The user is logged in to an active queue of the type "attendant" (a
// queue without a type is of the type "unknown"): only an attendant is
// offered the messages about a call, on a contact's row as on a call's.
bool IsUserAttendant(const mdl::IQueueManager* queues);

}  // namespace gui
