#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/async_exec.h"
#include "engine/contact/contact.h"

namespace mdl {

// The contact of a call's remote party as the GUI sees it. It re-emits the
// held contact's change signals and lets the call swap the contact (after a
// transfer, say) without its listeners reconnecting: they get one change
// notice, and one state notice, shortly after the swap. GUI thread only.
class IContact : private boost::noncopyable {
 public:
  typedef Contact::ChangedSignal ChangedSignal;

  explicit IContact(const boost::shared_ptr<Contact>& contact);
  virtual ~IContact();

  void SetContact(const boost::shared_ptr<Contact>& contact);
  ChangedSignal::Connection ConnectChanged(const boost::function<void()>& slot);
  ChangedSignal::Connection ConnectStateChanged(const boost::function<void()>& slot);

  ContactInfo* GetContactInfo();
  std::wstring GetAddress() const;
  std::wstring GetDisplayName() const;
  std::wstring GetNumberOrAddress() const;
  std::wstring GetPhoneNumber() const;
  RemoteId GetRemoteId() const;
  bool GetSecondaryRemoteId(RemoteId& out) const;
  std::wstring GetVCardUrl() const;
  bool IsRemoteIdAsserted() const;

 private:
  void OnSwapped();

  boost::shared_ptr<Contact> contact_;
  ChangedSignal changed_;
  ChangedSignal stateChanged_;
  ChangedSignal::Connection changedConnection_;
  ChangedSignal::Connection stateConnection_;
  std::unique_ptr<AsyncExec> swapNotice_;
};

}  // namespace mdl
