#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <wx/menu.h>

namespace mdl {
class IRemoteSettings;
}

namespace gui {

// A contact's state in the user's lists, as the status menus offer it and
// as the server names it ("FAVORITE", "CONTACT", "VIP", "BLOCKED").
namespace ContactStatus {

enum ContactStatusID { Favorite = 0, Contact = 1, VIP = 2, Blocked = 3 };

struct ContactStatusItem {
  ContactStatusID state;
  std::wstring label;
  std::wstring icon;
};

// Favourite and contact; VIP and blocked too when the configuration in
// force enables "contactStatus" (null: not enabled). Built anew on every
// call, so a new configuration shows in the next menu.
std::vector<ContactStatusItem> GetContactStatusItems(const mdl::IRemoteSettings* remote);
// Empty for a value outside the states.
std::wstring ToServerStatus(int state);
// -1 for any other text (the comparison is exact).
int FromServerStatus(const std::wstring& text);
// The edit line's picture of the state the presence tells: the server
// text, else whether the contact is in the user's list.
std::wstring ButtonImageFor(const std::wstring& serverText, bool inList);

}  // namespace ContactStatus

// The pop-up in which the user picks a contact's state. Its items are
// 1000 + state; it handles its own commands (the row that pops it up binds
// 1000 upwards to other menus) and reports the choice before the pop-up
// returns. Lives for one pop-up.
class ContactStatusMenu : public wxMenu {
 public:
  static constexpr int kFirstId = 1000;
  using Slot = std::function<void(ContactStatus::ContactStatusID)>;

  ContactStatusMenu();
  void Populate(const mdl::IRemoteSettings* remote);
  void AppendStatusItem(int state, const wxString& label, const std::wstring& icon);
  boost::signals2::connection ConnectContactStatusSelected(const Slot& slot);

 private:
  void OnContactStatusSelected(wxCommandEvent& event);

  boost::signals2::signal<void(ContactStatus::ContactStatusID)> selected_;
};

}  // namespace gui
