#include "contacts/contact_list/contacts_separator_item.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/static_bitmap_ex.h"
#include "ui/controls/throbber_control.h"
#include "ui/lists/virtual_list_window.h"

namespace gui {

ContactsSeparatorItem::ContactsSeparatorItem(VirtualListWindow& list)
    : ListItem(&list, &list, wxVERTICAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
               "contactseparatoritem") {
  const wxColour background = ControlLook().GetStyleColour(L"background-colour", wxColour(225, 228, 233));
  SetNormalBackgroundColour(background);
  SetBackgroundColour(background);
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(line, 0, wxEXPAND | wxALL, 5);
  caption_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  caption_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
  caption_->SetForegroundColour(ControlLook().GetStyleColour(L"listseparatoritem-text", *wxBLACK));
  line->Add(caption_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  searching_ = new wxThrobberControl(this, true);
  searching_->SetName("searching");
  searching_->SetToolTip(_("Searching..."));
  searching_->Hide();
  line->Add(searching_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
  line->AddStretchSpacer(1);
  sms_ = new wxStaticBitmapEx(this, wxID_ANY, ControlLook().GetBitmap(L"sms_all_n.png"), wxDefaultPosition,
                              wxDefaultSize, 0, "staticBitmap");
  sms_->SetBitmapHover(ControlLook().GetBitmap(L"sms_all_o.png"));
  sms_->SetBitmapPressed(ControlLook().GetBitmap(L"sms_all_p.png"));
  sms_->SetToolTip(_("Send SMS to this group..."));
  sms_->ConnectClicked([this](wxStaticBitmapEx*) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"SMS All";
    // A copy: the list may bind this window to another heading meanwhile.
    if (const std::function<void()> send = smsToGroup_) send();
  });
  sms_->Hide();
  line->Add(sms_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  panel_->SetBackgroundColour(*wxWHITE);
  auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
  panel_->SetSizer(panelSizer);
  message_ = new wxStaticText(panel_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  panelSizer->AddStretchSpacer(1);
  panelSizer->Add(message_, 0, wxALIGN_CENTER | wxALL, 15);
  panelSizer->AddStretchSpacer(1);
  GetSizer()->Add(panel_, 0, wxEXPAND);
}

void ContactsSeparatorItem::ShowHeading(const std::wstring& caption, const std::wstring& message, bool searching,
                                        std::function<void()> smsToGroup) {
  // What the heading reads, for a report of what the user saw.
  BLOG_DEBUG(brisol::log_channel::gui) << L"Heading " << caption << L": "
                                       << (message.empty() ? (searching ? L"searching" : L"") : message);
  SetAccessibleName(*this, caption);
  caption_->SetLabel(caption);
  // GTK gives the label its bold font at its first style pass, once the row
  // is on the screen: measured before that (a heading bound at sign-in) its
  // best width is the regular font's and the caption was cut ("Favourite").
  // The font's own measure holds either way (a pixel more for the toolkit's
  // rounding up).
  caption_->SetMinSize(wxSize(std::max(caption_->GetTextExtent(caption).x + 1, caption_->GetBestSize().x), -1));
  if (searching != searching_->IsRunning()) {
    if (searching) {
      searching_->Start(true);
    } else {
      searching_->Stop(true);
    }
  }
  smsToGroup_ = std::move(smsToGroup);
  sms_->Show(smsToGroup_ && message.empty());
  message_->SetLabel(message);
  panel_->Show(!message.empty());
  Layout();
}

wxString ContactsSeparatorItem::GetCaption() const { return caption_->GetLabel(); }
wxString ContactsSeparatorItem::GetMessage() const { return panel_->IsShown() ? message_->GetLabel() : wxString(); }
bool ContactsSeparatorItem::IsSearching() const { return searching_->IsShown(); }

}  // namespace gui
