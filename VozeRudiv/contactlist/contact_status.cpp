/*
 * Lists the states a contact can be given, converts them to and from the server's words, and
 * offers them in a pop-up menu. The state's number ties these together: the menu adds it to
 * kFirstId to form an item's id, and the command handler subtracts it again before signalling the
 * choice. The choice is not stored, so a listener has to be connected before the menu pops up.
 */
#include "contactlist/contact_status.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "controls/control_look.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "personalcontact/personal_contact_rules.h"

namespace gui {

namespace ContactStatus {

namespace pc = personal_contact;

std::vector<ContactStatusItem> GetContactStatusItems(const mdl::IRemoteSettings* remote) {
  std::vector<ContactStatusItem> items{{Favorite, pc::StateLabel(Favorite), L"contact_favourite.png"},
                                       {Contact, pc::StateLabel(Contact), L"contact_contact.png"}};
  if (remote && remote->IsFeatureEnabled(mdl::feature::kContactStatus)) {
    items.push_back({VIP, pc::StateLabel(VIP), L"contact_vip.png"});
    items.push_back({Blocked, pc::StateLabel(Blocked), L"contact_block.png"});
  }
  return items;
}

std::wstring ToServerStatus(int state) { return pc::StateServerText(state); }

int FromServerStatus(const std::wstring& text) { return text.empty() ? -1 : pc::StateOfServerText(text); }

std::wstring ButtonImageFor(const std::wstring& serverText, bool inList) {
  switch (FromServerStatus(serverText)) {
    case Favorite:
      return L"favorite";
    case Contact:
      return L"favorite_hollow";
    case VIP:
      return L"heart";
    case Blocked:
      return L"block";
    default:
      // The text names no known state, so membership in the user's list decides; with a known text
      // inList has no effect.
      return inList ? L"favorite" : L"favorite_hollow";
  }
}

}  // namespace ContactStatus

ContactStatusMenu::ContactStatusMenu() {
  Bind(wxEVT_MENU, &ContactStatusMenu::OnContactStatusSelected, this, kFirstId, kFirstId + 100);
}

void ContactStatusMenu::Populate(const mdl::IRemoteSettings* remote) {
  for (const auto& item : ContactStatus::GetContactStatusItems(remote)) {
    AppendStatusItem(item.state, item.label, item.icon);
  }
}

void ContactStatusMenu::AppendStatusItem(int state, const wxString& label, const std::wstring& icon) {
  // VIP, state 2, becomes id 1002, which the handler turns back into 2. A state must stay within 0
  // to 100, or its id falls outside the range bound in the constructor.
  auto* item = new wxMenuItem(this, kFirstId + state, label, label, wxITEM_NORMAL);
  if (!icon.empty()) {
    try {
      item->SetBitmap(ControlLook().GetBitmap(icon));
    } catch (const std::exception& e) {
      // A missing picture leaves the label alone.
      BLOG_DEBUG(brisol::log_channel::gui) << L"No picture for the contact state " << state << L": " << e.what();
    }
  }
  Append(item);
}

boost::signals2::connection ContactStatusMenu::ConnectContactStatusSelected(const Slot& slot) {
  return selected_.connect(slot);
}

void ContactStatusMenu::OnContactStatusSelected(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Contact status selected";
  // The bound range is wider than the set of items, so an id without an item is dropped before the
  // cast could make a value outside the enum.
  if (FindItem(event.GetId()) == nullptr) return;
  selected_(static_cast<ContactStatus::ContactStatusID>(event.GetId() - kFirstId));
}

}  // namespace gui
