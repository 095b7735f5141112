// The launch button: the user's outside applications with a shortcut,
// opened with the call's values (one at once, several from a menu).
#include <exception>
#include <memory>

#include <boost/format.hpp>
#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/external_apps/iexternal_application_helper.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace launch {

std::vector<std::wstring> ShortcutNames() {
  std::vector<std::wstring> names;
  if (mdl::IExternalApplicationHelper* apps = GetCallRowServices().externalApplications) {
    for (const mdl::ExternalApplication& app : apps->GetApplications()) {
      if (app.showShortcut) names.push_back(app.description);
    }
  }
  return names;
}

// A menu label shows an ampersand only doubled (a single one marks the
// mnemonic).
wxString MenuLabel(const std::wstring& name) {
  wxString label(name);
  label.Replace("&", "&&");
  return label;
}

void PostFailure(const std::wstring& name) {
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  std::wstring text;
  try {
    text = (boost::wformat(wxGetTranslation("Failed to launch the application named %1%. Please check the URI")
                               .ToStdWstring()) %
            name)
               .str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    text = wxGetTranslation("Failed to launch the application. Please check your URI's").ToStdWstring();
  }
  notice->AddMember(text);
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::LongLifetime);
}

}  // namespace launch

bool LocalCallListItem::HasLaunchShortcut() const { return !launch::ShortcutNames().empty(); }

void LocalCallListItem::FillLaunchMenu(wxMenu& menu) {
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
  launchNames_.clear();
  for (const std::wstring& name : launch::ShortcutNames()) {
    const int id = kFirstLaunchEntry + static_cast<int>(launchNames_.size());
    if (id > kLastLaunchEntry) {
      BLOG_INFO(brisol::log_channel::gui) << L"Launch menu full: " << name << L" left out";
      continue;
    }
    menu.Append(id, launch::MenuLabel(name), wxString(name));
    launchNames_.push_back(name);
  }
}

void LocalCallListItem::OnLaunchApplicationBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Launch Application";
  const std::vector<std::wstring> names = launch::ShortcutNames();
  if (names.size() == 1) {
    Launch(names.front());
  } else if (names.size() > 1) {
    if (!launchMenu_) launchMenu_ = std::make_unique<wxMenu>();
    FillLaunchMenu(*launchMenu_);
    const wxPoint at = launchButton_->GetPosition() + wxPoint(0, launchButton_->GetSize().GetHeight());
    PopupMenu(launchMenu_.get(), at);
  }
}

void LocalCallListItem::OnLaunchApplicationMenu(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Handle Launch Application";
  const int entry = event.GetId() - kFirstLaunchEntry;
  // By name, as the menu showed it: the list may have changed meanwhile.
  if (entry >= 0 && static_cast<std::size_t>(entry) < launchNames_.size()) Launch(launchNames_[entry]);
}

void LocalCallListItem::Launch(const std::wstring& name) {
  mdl::IExternalApplicationHelper* apps = GetCallRowServices().externalApplications;
  BLOG_INFO(brisol::log_channel::gui) << L"Launch application " << name;
  if (!apps || !apps->LaunchApplication(name, channel_)) launch::PostFailure(name);
}

// Where the row's buttons (and the caller's "Details" link) stand on the
// screen, logged a turn after the row was laid out (and at the call's
// ticks, when the row came into view since): what a test of the whole
// program clicks. Only what changed is logged.
void LocalCallListItem::LogButtonSpotsLater() {
  if (buttonSpotsPending_) return;
  buttonSpotsPending_ = true;
  CallAfter([this] {
    buttonSpotsPending_ = false;
    std::vector<wxWindow*> buttons{launchButton_, hangupButton_, moveToButton_};
    buttons.insert(buttons.end(), ucButtons_.begin(), ucButtons_.end());
    // The caller's card line too: it comes when the record does, so a test
    // sees where the call's buttons stood once it came.
    buttons.push_back(contactDetailsTitle_);
    std::wstring spots;
    for (wxWindow* button : buttons) {
      if (!button || !button->IsShownOnScreen() || !button->IsEnabled()) continue;
      const wxRect area = button->GetScreenRect();
      spots += L"Call row button \"" + button->GetName().ToStdWstring() + L"\" at " +
               std::to_wstring(area.x + area.width / 2) + L"," + std::to_wstring(area.y + area.height / 2) + L"; ";
    }
    if (spots == loggedButtonSpots_) return;
    loggedButtonSpots_ = spots;
    if (!spots.empty()) BLOG_DEBUG(brisol::log_channel::gui) << spots;
  });
}

}  // namespace gui
