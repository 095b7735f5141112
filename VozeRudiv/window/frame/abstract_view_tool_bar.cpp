// The main frame's tool bar.

#include <vector>

#include <wx/toolbar.h>

#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "ui/controls/control_look.h"
#include "window/frame/abstract_view.h"

namespace gui {

wxToolBar* AbstractView::CreateToolBar(long, wxWindowID, const wxString&) {
  const auto& store = *services_.settings;
  struct Tool {
    int id;
    const wchar_t* picture;
    const wchar_t* disabledPicture;
    const char* label;
    const char* tip;
    bool present;
  };
  const Tool tools[] = {
      {cmd::kMyHome, L"tb_home.png", L"tb_home_d.png", "Open My home", "Open My home", true},
      {cmd::kMyProfile, L"tb_profile.png", L"tb_profile_d.png", "Open My profile", "Open My profile",
       store.GetBool(L"/configuration/directoryFields", false)},
      {cmd::kInbox, L"tb_inbox.png", L"tb_inbox_d.png", "Open Inbox", "Open Inbox", true},
      {cmd::kAddContact, L"tb_contact.png", L"tb_contact_d.png", "Add a contact", "Add contact", true},
      {cmd::kScheduleMeeting, L"tb_meets.png", L"tb_meets_d.png", "Schedule a meeting", "Schedule a meeting", true},
      {cmd::kCallRouting, L"tb_routing.png", L"tb_routing_d.png", "Open Call routing", "Open Call routing", true},
      {cmd::kFuturePresence, L"top-calendar_n.png", L"top-calendar_d.png", "Future presence", "Future presence",
       store.GetBool(L"/configuration/presenceapi", false)},
  };
  // Every picture first: a missing one throws before the bar exists.
  std::vector<std::pair<wxBitmap, wxBitmap>> pictures;
  for (const Tool& tool : tools)
    pictures.emplace_back(ControlLook().GetBitmap(tool.picture), ControlLook().GetBitmap(tool.disabledPicture));
  wxToolBar* bar = wxFrame::CreateToolBar(wxTB_HORIZONTAL, wxID_ANY, "toolbar");
  bar->SetToolBitmapSize(pictures.front().first.GetSize());
  for (size_t i = 0; i < std::size(tools); ++i) {
    if (!tools[i].present) continue;
    bar->AddTool(tools[i].id, Tr(tools[i].label), pictures[i].first, pictures[i].second, wxITEM_NORMAL,
                 Tr(tools[i].tip), wxEmptyString);
  }
  bar->Realize();
  // The tools share the entries' rules; until the toolkit asks them, their
  // state is the entries'.
  for (const Tool& tool : tools)
    if (tool.present) bar->EnableTool(tool.id, UpdateRuleFor(tool.id));
  return bar;
}

}  // namespace gui
