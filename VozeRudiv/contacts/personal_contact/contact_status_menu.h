#pragma once

#include <functional>

#include <boost/signals2/signal.hpp>
#include <wx/menu.h>

namespace gui {

// The pop-up in which the user picks a contact's state in their lists:
// favourite and contact, and VIP and blocked where the configuration
// enables contact states. Item ids are kFirstId plus the state
// (personal_contact::State); the menu handles its own commands, so the
// window that pops it up never sees them.
class ContactStatusMenu : public wxMenu {
 public:
  static constexpr int kFirstId = 1000;

  explicit ContactStatusMenu(bool withVipAndBlocked);
  boost::signals2::connection ConnectSelected(const std::function<void(int state)>& slot);

 private:
  boost::signals2::signal<void(int)> selected_;
};

}  // namespace gui
