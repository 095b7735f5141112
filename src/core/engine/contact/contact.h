#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/function.hpp>

#include "brisolutils/signal.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/remote_id.h"

namespace mdl {

// The base of all contacts: an identity, possibly a second one (the
// referring party of a call) and a record, with two change signals.
class Contact {
 public:
  typedef Signal<void()> ChangedSignal;
  enum ContactInfoLevel { BasicInfo = 1, FullInfo = 2 };

  explicit Contact(const RemoteId& identity);
  virtual ~Contact();

  ChangedSignal::Connection ConnectChanged(const boost::function<void()>& slot);
  // The second change signal (presence and the like of subscribing contacts).
  virtual ChangedSignal::Connection ConnectStateChanged(const boost::function<void()>& slot);

  // The held record, or null; subclasses may fetch one.
  virtual ContactInfo* GetContactInfo(ContactInfoLevel level);
  virtual std::wstring GetVCardUrl() const;

  // "Anonymous" for an anonymous identity; else an asserted identity's
  // display name, the record's name, the identity's display name, number or
  // address, the first that is not empty.
  std::wstring GetDisplayName() const;
  // The anonymous address of RFC 3261 for an anonymous identity.
  std::wstring GetAddress() const;
  std::wstring GetPhoneNumber() const;
  std::wstring GetNumberOrAddress() const;
  bool GetSecondaryRemoteId(RemoteId& out) const;
  const RemoteId& GetRemoteId() const { return identity_; }

 protected:
  void SetSecondaryRemoteId(const RemoteId& identity) { secondary_.emplace(identity); }
  void SetContactInfo(std::unique_ptr<ContactInfo> record) { record_ = std::move(record); }
  void SetVCardUrl(const std::wstring& url) { vcardUrl_ = url; }
  void EmitChanged() { changed_(); }
  void EmitStateChanged() { stateChanged_(); }

  RemoteId identity_;

 private:
  std::optional<RemoteId> secondary_;
  std::unique_ptr<ContactInfo> record_;
  std::wstring vcardUrl_;
  ChangedSignal changed_;
  ChangedSignal stateChanged_;
};

}  // namespace mdl
