// The contact's presence menu under its row's activity: made for the
// contact at each opening and kept by the list until the action it started
// has ended, so that a row scrolled away (and bound to another contact)
// takes nothing of it along.
#include <wx/menu.h>
#include <wx/window.h>

#include "brisolutils/log.h"
#include "contacts/contact_list/contact_list_window.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/list_contact.h"
#include "engine/subscription/presentity.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/popup_menu.h"
#include "ui/presence_look/activity_menu.h"

namespace gui {

namespace {

// Menu ids count up from here, so subtracting it gives the index again: id 20003 is entry 3.
constexpr int kActivityMenuFirstId = 20000;

}  // namespace

// Keeps one setter for each contact address in presenceEdits_, made at the first edit and used
// again for later ones. The callers have already tested services_.activityMenus, which is called
// here without a check.
bool ContactListWindow::SendPresenceEdit(mdl::ListContact& contact, const PresenceRequest& request) {
  auto& setter = presenceEdits_[contact.GetAddress()];
  if (!setter) setter = services_.activityMenus(contact.GetDisplayName()).presenceSetter;
  if (!setter) return false;
  setter->SetPresence(ActivityContact{contact.GetPresentity(), contact.GetAddress(), {}}, request);
  return true;
}

bool ContactListWindow::SetContactNote(const boost::shared_ptr<mdl::ListContact>& contact, const std::wstring& note) {
  if (!contact || !contact->GetPresentity() || !services_.activityMenus) return false;
  const auto presentity = contact->GetPresentity();
  if (!presentity->IsNoteUpdateAllowed()) return false;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Note edited to " << note;
  // The request starts as a copy of the present state, so the note is the one thing changed in it.
  PresenceRequest request = PresenceAsItStands(*presentity);
  request.note = note;
  return SendPresenceEdit(*contact, request);
}

bool ContactListWindow::SetContactRole(const boost::shared_ptr<mdl::ListContact>& contact,
                                       const std::wstring& roleId) {
  if (!contact || !contact->GetPresentity() || !services_.activityMenus) return false;
  const auto presentity = contact->GetPresentity();
  // An empty role id is refused, whereas SetContactNote passes an empty note on.
  if (!presentity->IsRoleUpdateAllowed() || roleId.empty()) return false;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Role chosen " << roleId;
  PresenceRequest request = PresenceAsItStands(*presentity);
  request.role = roleId;
  return SendPresenceEdit(*contact, request);
}

// Replaces the menu of the opening before. It is disconnected before it is destroyed, so it can't
// call back into the list on its way out. The answer is empty when there is no contact, presence
// or menu service, or when the menu has no entries.
std::vector<MenuContent> ContactListWindow::ActivityMenuEntries(const boost::shared_ptr<mdl::ListContact>& contact) {
  activityMenuConnection_.disconnect();
  activityMenu_.reset();
  activityEntries_.clear();
  if (!contact || !contact->GetPresentity() || !services_.activityMenus) return {};
  ActivityContact whose{contact->GetPresentity(), contact->GetAddress(), {}};
  // Shown in the contact's future presences; asked for here it starts no fetch.
  if (contact->GetRecordState() == mdl::ListContact::VcardRecord) {
    if (const mdl::ContactInfo* record = contact->GetContactInfo(mdl::Contact::Full)) whose.picture = record->image;
  }
  activityMenu_ = std::make_unique<ActivityMenu>(whose, true, services_.activityMenus(contact->GetDisplayName()));
  // The menu tells from the loop that its action has ended.
  activityMenuConnection_ = activityMenu_->ConnectOnChanged([this] {
    activityMenuConnection_.disconnect();
    activityMenu_.reset();
  });
  // Kept beside the menu because ChooseActivityEntry needs the separators to turn an index into
  // the menu's own count.
  activityEntries_ = activityMenu_->GetMenuContents();
  // Without entries no action can start, and so none could end and release the menu.
  if (activityEntries_.empty()) {
    activityMenuConnection_.disconnect();
    activityMenu_.reset();
  }
  return activityEntries_;
}

void ContactListWindow::ChooseActivityEntry(int index, const std::wstring& text) {
  if (!activityMenu_ || index < 0 || static_cast<std::size_t>(index) >= activityEntries_.size()) return;
  // The menu counts its entries without the separators.
  int shown = 0;
  // With the entries A, separator, B, C, index 3 becomes 2: of the three entries before C, one is
  // a separator.
  for (int i = 0; i < index; ++i) shown += activityEntries_[static_cast<std::size_t>(i)].separator ? 0 : 1;
  // True leaves the menu alive until it reports the end of its action. After a false it is dropped
  // at once.
  if (activityMenu_->ActivityMenuAction(shown, text)) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction)
      << L"Failed to Act on the presence due to wrong activity action/access right";
  activityMenuConnection_.disconnect();
  activityMenu_.reset();
}

void ContactListWindow::OpenActivityMenu(const boost::shared_ptr<mdl::ListContact>& contact, wxWindow& anchor) {
  const std::vector<MenuContent> entries = ActivityMenuEntries(contact);
  if (entries.empty()) return;
  std::unique_ptr<wxMenu> menu = BuildPopupMenu(entries, kActivityMenuFirstId, true);
  // PopupMenu returns when the menu has closed, so the handler may write to this local. It stays
  // -1 when the user picks nothing.
  int chosen = -1;
  menu->Bind(wxEVT_MENU, [&chosen](wxCommandEvent& event) { chosen = event.GetId() - kActivityMenuFirstId; });
  anchor.PopupMenu(menu.get(), 0, anchor.GetSize().GetHeight());
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < entries.size()) {
    ChooseActivityEntry(chosen, entries[static_cast<std::size_t>(chosen)].text);
  }
}

}  // namespace gui
