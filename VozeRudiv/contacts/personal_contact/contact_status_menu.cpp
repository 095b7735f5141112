/*
 * Builds a menu with one item per contact state and reports the user's pick through selected_ as a
 * state number. The item ids, the icons and the emitted value all derive from that number.
 */
#include "contacts/personal_contact/contact_status_menu.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contacts/personal_contact/personal_contact_rules.h"
#include "ui/controls/control_look.h"

namespace gui {

namespace {

// Indexed by state, so the order must follow the state numbers.
const wchar_t* const kIcons[] = {L"contact_favourite.png", L"contact_contact.png", L"contact_vip.png",
                                 L"contact_block.png"};

}  // namespace

ContactStatusMenu::ContactStatusMenu(bool withVipAndBlocked) {
  namespace pc = personal_contact;
  const int last = withVipAndBlocked ? pc::kBlocked : pc::kContact;
  for (int state = pc::kFavorite; state <= last; ++state) {
    const wxString label = pc::StateLabel(state);
    auto* item = new wxMenuItem(this, kFirstId + state, label, label);
    try {
      item->SetBitmap(ControlLook().GetBitmap(kIcons[state]));
    } catch (const std::invalid_argument&) {
      // A look without the picture shows the label alone.
    }
    Append(item);
  }
  // Turns the id back into a state: 1001 gives 1. FindItem drops ids in the range that have no
  // item, such as blocked in the short menu.
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Contact status selected";
    if (FindItem(event.GetId())) selected_(event.GetId() - kFirstId);
  }, kFirstId, kFirstId + pc::kStateCount - 1);
}

boost::signals2::connection ContactStatusMenu::ConnectSelected(const std::function<void(int)>& slot) {
  return selected_.connect(slot, boost::signals2::at_back);
}

}  // namespace gui
