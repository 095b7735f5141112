#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/remote_id.h"

namespace resip {
class SipMessage;
}

namespace mdl {

class Dialogs;
class IUserAccount;
class Presentity;

// The base of all contacts: one remote person or party, known by an
// identity (and possibly a second one: the party on whose behalf a call
// was referred), with a record it may fill from the server's vCard, and,
// in its subclasses, presence and dialog (call) state. Held by shared
// pointer; GUI thread.
class Contact {
 public:
  typedef Signal<void()> ChangedSignal;
  enum ContactInfoLevel { Basic = 1, Full = 2 };

  // Without an account (the party of a call before it has one): no vCard.
  explicit Contact(const RemoteId& identity);
  // With the account whose settings, vCard cache and subscriptions the
  // contact uses; it must outlive the contact.
  Contact(IUserAccount* account, const RemoteId& identity);
  // The identities, the record (shared), the calendar state, the vCard URL
  // and the account; the signals are new.
  Contact(const Contact& other);
  Contact& operator=(const Contact&) = delete;
  virtual ~Contact();

  // The identity, the record or the calendar state changed: read them again.
  ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot);
  virtual boost::shared_ptr<Presentity> GetPresentity();
  // The record at that level, or null; the pointer holds until the next
  // changed signal.
  virtual ContactInfo* GetContactInfo(ContactInfoLevel level);
  virtual std::wstring GetVcardUrl() const;
  virtual void SetVcardUrl(const std::wstring& url);
  virtual boost::weak_ptr<Dialogs> GetDialogs();
  // Some dialog of the party is in a known state other than terminated.
  virtual bool HasActiveDialogs();
  // The party's dialog (call) state changed; its source ended.
  virtual ChangedSignal::Connection ConnectOnDialogsChanged(const ChangedSignal::Slot& slot);
  virtual ChangedSignal::Connection ConnectOnDialogsEnded(const ChangedSignal::Slot& slot);
  virtual const RemoteId& GetRemoteId() const { return identity_; }

  // "Anonymous" for an anonymous identity; else an explicit identity's
  // display name, the record's name, the identity's display name, number or
  // address, the first that is not empty.
  std::wstring GetDisplayName() const;
  // The anonymous address of RFC 3261 for an anonymous identity.
  std::wstring GetAddress() const;
  std::wstring GetPhoneNumber() const;
  std::wstring GetNumberOrAddress() const;
  bool GetSecondaryRemoteId(RemoteId& out) const;
  void SetSecondaryRemoteId(const RemoteId& identity);
  // The party of a new call from its request's identity headers; an
  // explicit identity yields only to another explicit one.
  void UpdateFromMessage(const resip::SipMessage& message);
  // 0 no busy period known, 1 busy now, 2 busy soon.
  int GetCalendarState() const { return calendarState_; }
  void SetCalendarState(int state);

 protected:
  IUserAccount* GetAccount() const { return account_; }
  const std::shared_ptr<ContactInfo>& Record() const { return record_; }
  void SetContactInfo(std::shared_ptr<ContactInfo> record) { record_ = std::move(record); }
  void SetIdentity(const RemoteId& identity) { identity_ = identity; }
  void ClearSecondaryRemoteId() { secondary_.reset(); }
  void EmitChanged() { changed_(); }
  void EmitDialogsChanged() { dialogsChanged_(); }
  void EmitDialogsEnded() { dialogsEnded_(); }
  // "<server>/vozerudiv/getvcard?id=<address>" for an explicit identity
  // with an address, else empty.
  std::wstring VcardUrlFor(const RemoteId& identity) const;

  RemoteId identity_;

 private:
  ChangedSignal changed_;
  std::shared_ptr<ContactInfo> record_;
  ChangedSignal dialogsChanged_;
  ChangedSignal dialogsEnded_;
  std::optional<RemoteId> secondary_;
  std::wstring vcardUrl_;
  IUserAccount* account_ = nullptr;
  int calendarState_ = 0;
};

}  // namespace mdl
