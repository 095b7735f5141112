#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "contacts/personal_contact/personal_contact_frame.h"
#include "engine/contact/remote_id.h"

namespace mdl {
class Contact;
class IUserAccount;
}  // namespace mdl

namespace gui {

// Opens the personal contact editor for a party, one window per party:
// asked again while it is open, the window comes to the front. The windows
// belong to the toolkit; the manager forgets each at its end.
class IPersonalContactFrameManager {
 public:
  using SavedSlot = std::function<void(const boost::shared_ptr<mdl::contact::ContactDocument>&)>;

  virtual ~IPersonalContactFrameManager() = default;
  // "Add as:" starts from the contact's state in the user's lists.
  virtual void OpenForContact(const boost::shared_ptr<mdl::Contact>& contact) = 0;
  virtual void OpenForContactAsContact(const boost::shared_ptr<mdl::Contact>& contact) = 0;
  // A number dialled as typed; the slot hears of the contact the new window
  // creates (an empty connection when nothing opened or a window was
  // raised).
  virtual boost::shared_ptr<boost::signals2::scoped_connection> OpenForNumber(const std::wstring& number, int state,
                                                                              const SavedSlot& slot) = 0;
  // A SIP address, "sip:" added when it has none.
  virtual void OpenForAddress(const std::wstring& address) = 0;
};

class PersonalContactFrameManager : public IPersonalContactFrameManager {
 public:
  // The editors' services as they are when a window opens; `parent` (may
  // be null) is the windows' parent, so that they go with the account.
  PersonalContactFrameManager(wxWindow* parent, mdl::IUserAccount* account,
                              std::function<PersonalContactFrame::Services()> services);
  ~PersonalContactFrameManager() override;

  void OpenForContact(const boost::shared_ptr<mdl::Contact>& contact) override;
  void OpenForContactAsContact(const boost::shared_ptr<mdl::Contact>& contact) override;
  boost::shared_ptr<boost::signals2::scoped_connection> OpenForNumber(const std::wstring& number, int state,
                                                                      const SavedSlot& slot) override;
  void OpenForAddress(const std::wstring& address) override;

  // The open window of the party; null when none.
  PersonalContactFrame* FindFrame(const mdl::RemoteId& party) const;
  std::size_t GetFrameCount() const { return frames_.size(); }
  // The state "Add as:" starts from for a contact.
  static int StateOf(mdl::Contact* contact);

 private:
  // The new window, null when one was open already (it is raised).
  PersonalContactFrame* ShowFrame(const boost::shared_ptr<mdl::Contact>& contact, int state);
  void OnFrameClosed(PersonalContactFrame* frame);

  struct Entry {
    PersonalContactFrame* frame = nullptr;
    std::unique_ptr<boost::signals2::scoped_connection> closed;
  };
  wxWindow* parent_;
  mdl::IUserAccount* account_;
  std::function<PersonalContactFrame::Services()> services_;
  std::map<mdl::RemoteId, Entry> frames_;
};

}  // namespace gui
