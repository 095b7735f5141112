#pragma once

#include <memory>
#include <string>

#include "engine/contact/contact.h"

namespace resip {
class Contents;
}

namespace mdl {

class HttpVcardFetcher;
class IHttpRequest;
class ServerGet;

// An entry of a contact list, most often backed by a presentity of the
// presence-list subscription. Its record comes in steps: the presence's own
// data (level Basic), then the vCard (level Full) from the cache or the
// server, then the picture. The dialog state is the one the contact list
// hands it. GUI thread.
class ListContact : public Contact {
 public:
  enum RecordState { NoRecord = 0, BasicRecord = 1, VcardRecord = 2 };

  // A record known already (a local search's result).
  ListContact(IUserAccount* account, const RemoteId& identity, const ContactInfo& record, const std::wstring& listId);
  ListContact(IUserAccount* account, const RemoteId& identity, const std::wstring& listId);
  ListContact(IUserAccount* account, const RemoteId& identity, const boost::shared_ptr<Presentity>& presentity,
              const std::wstring& listId);
  ~ListContact() override;

  boost::shared_ptr<Presentity> GetPresentity() override { return presentity_; }
  // Basic: the presence's data. Full: the vCard once known; until then null,
  // with the cached vCard taken or a fetch started; the changed signal
  // tells when to ask again. Other levels: null.
  ContactInfo* GetContactInfo(ContactInfoLevel level) override;
  boost::weak_ptr<Dialogs> GetDialogs() override { return dialogs_; }
  // Starts a fetch of the presentity's vCard unless one runs.
  virtual void GetVcardContactInfo();
  // The record of the presence document.
  virtual void UpdateBasicInfo();
  // The presentity ended: this contact forgets it.
  virtual void OnPresentityTerminated();

  // The text the list knows the entry by.
  std::wstring GetId() const { return listId_; }
  // The entry's dialog state from the dialog list (or none).
  void SetDialogs(const boost::weak_ptr<Dialogs>& dialogs);
  bool IsPresentityLost() const { return presentityLost_; }
  RecordState GetRecordState() const { return recordState_; }

 protected:
  void SetRecord(std::shared_ptr<ContactInfo> record, RecordState state);
  // The cache's id of this entry: its list id without "sip:".
  std::wstring CacheKey() const;

 private:
  // The cached vCard of the presentity; true when it gave the record (and,
  // through `picture`, whether its picture was at hand too).
  bool TakeCachedVcard(bool& picture);
  void OnVcardGetFinished(long status);
  void StartPictureRequest(const std::wstring& url);
  void OnPicture(bool loaded);
  void ForgetDialogs();

  boost::shared_ptr<Presentity> presentity_;
  Signal<void(long, const std::wstring&)>::Connection presentityTerminated_;
  Signal<void(long, const std::wstring&)>::Connection dialogsTerminated_;
  Signal<void(const resip::Contents*)>::Connection dialogsUpdated_;
  Signal<void(long)>::Connection fetched_;
  boost::weak_ptr<Dialogs> dialogs_;
  std::unique_ptr<HttpVcardFetcher> fetcher_;
  std::unique_ptr<ServerGet> picture_;
  std::wstring listId_;
  bool presentityLost_ = false;
  RecordState recordState_ = NoRecord;
};

// A list entry whose record is known already: a desktop search's result.
class LocalListContact : public ListContact {
 public:
  LocalListContact(IUserAccount* account, const RemoteId& identity, const ContactInfo& record,
                   const std::wstring& listId)
      : ListContact(account, identity, record, listId) {}
};

}  // namespace mdl
