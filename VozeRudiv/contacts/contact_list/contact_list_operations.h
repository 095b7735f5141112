#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "contacts/contact_list/contact_status.h"

class MessageDialog;
class wxWindow;

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class IUserAccount;
class ListContact;
namespace contact {
class IContactManager;
class IContactStatusRequest;
struct ContactStatus;
}  // namespace contact
}  // namespace mdl

namespace gui {

// What the contact rows' edit line does to a server contact: make it a
// favourite, an ordinary contact again, a VIP, block it, delete it, or
// open its editor. The server is reached by its contact status (when the
// configuration enables "contactStatus"), else by the buddy list and the
// personal contacts (with "/configuration/personalcontactapi"), else by
// the configuration's "edit-contacts-url". Removing, deleting and blocking
// ask first; every answer is a notice of the live aid list. The list only
// changes when the server's contact list does. The requests are kept per
// contact, not per row window, so that an answer reaches the user after
// the row has scrolled away; only the latest of each kind reports. GUI
// thread.
class ContactListOperations {
 public:
  struct Services {
    mdl::IUserAccount* account = nullptr;
    mdl::contact::IContactManager* contacts = nullptr;
    mdl::ISettingsManager* settings = nullptr;
    std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
    // The personal contact editor for the contact; empty: none.
    std::function<void(const boost::shared_ptr<mdl::ListContact>&)> editContact;
    // The configuration's page for editing the contact (title, address).
    std::function<void(const std::wstring&, const std::wstring&)> openPage;
    // The confirmations' parent.
    wxWindow* parent = nullptr;
  };

  explicit ContactListOperations(Services services);
  ~ContactListOperations();

  // The state menu's choice.
  void Choose(const boost::shared_ptr<mdl::ListContact>& contact, ContactStatus::ContactStatusID state);
  void Add(const boost::shared_ptr<mdl::ListContact>& contact);
  void Remove(const boost::shared_ptr<mdl::ListContact>& contact);
  void Delete(const boost::shared_ptr<mdl::ListContact>& contact);
  void MakeVip(const boost::shared_ptr<mdl::ListContact>& contact);
  void Block(const boost::shared_ptr<mdl::ListContact>& contact);
  void Edit(const boost::shared_ptr<mdl::ListContact>& contact);

  // The question last asked, while it is open.
  MessageDialog* GetOpenConfirmation() const { return confirmation_; }

  // The contact's address for the server: user@host of its presence.
  static std::wstring AddressOf(mdl::ListContact& contact);

 private:
  struct Pending;
  Pending& PendingFor(const boost::shared_ptr<mdl::ListContact>& contact);
  bool StatusFeature() const;
  bool PersonalContactApi() const;
  void Ask(const boost::shared_ptr<mdl::ListContact>& contact, const std::wstring& caption,
           const std::wstring& message, long buttons, std::function<void()> then);
  void DoRemove(const boost::shared_ptr<mdl::ListContact>& contact);
  void DoDelete(const boost::shared_ptr<mdl::ListContact>& contact);
  void SetStatus(const boost::shared_ptr<mdl::ListContact>& contact, ContactStatus::ContactStatusID state);
  void RequestEditUrl(const boost::shared_ptr<mdl::ListContact>& contact, bool add);
  // The notice of a contact manager request's answer.
  void Report(const mdl::ListContact* key, const wchar_t* heading, long code, const char* done, const char* failed);
  void OnStatusSet(const mdl::ListContact* key, long code, const mdl::contact::ContactStatus& status);

  Services services_;
  std::map<const mdl::ListContact*, std::unique_ptr<Pending>> pending_;
  MessageDialog* confirmation_ = nullptr;
  boost::signals2::scoped_connection confirmed_;
  boost::signals2::scoped_connection confirmationClosed_;
};

// A notice of the live aid list for 30 s; a failure carries the icon and
// "more..." with "Received an http error message: <code>".
void PostContactNotice(const std::wstring& text, bool failure, long code);

}  // namespace gui
