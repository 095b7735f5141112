#include "dialogs/call_diversion/call_diversion_list_item.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "engine/remote_settings/iremote_settings.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/look_helpers.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

CallDiversionListItem::CallDiversionListItem(ListWindow* list, const mdl::diversion::DiversionMapping& mapping,
                                             RemoteSettingsSource remoteSettings, wxWindow* parent, wxWindowID id,
                                             const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : ListItem(list, parent, wxHORIZONTAL, id, pos, size, style, name),
      mapping_(mapping),
      remoteSettings_(std::move(remoteSettings)) {
  SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  CreateLayout();
  RefreshContent();
}

void CallDiversionListItem::CreateLayout() {
  auto* lines = new wxBoxSizer(wxVERTICAL);
  auto line = [this, lines](wxStaticBitmap*& image, wxStaticText*& text) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(5, 0);
    image = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    row->Add(image, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    text = new wxStaticText(this, wxID_ANY, wxEmptyString);
    row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    lines->Add(row, 1, wxEXPAND);
  };
  line(statusImage_, activityText_);
  line(diversionImage_, numberText_);
  wxFont font = activityText_->GetFont();
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
  activityText_->SetFont(font);
  GetSizer()->Add(lines, 1, wxEXPAND);
  auto* right = new wxBoxSizer(wxVERTICAL);
  rightImage_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
  right->Add(rightImage_, 0, wxALIGN_RIGHT | wxALL, 5);
  GetSizer()->Add(right, 0, wxALIGN_CENTER_VERTICAL);
  for (wxWindow* child : std::initializer_list<wxWindow*>{statusImage_, activityText_, diversionImage_, numberText_,
                                                          rightImage_}) {
    child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  }
  Layout();
}

void CallDiversionListItem::RefreshContent() {
  mdl::IRemoteSettings::Activity activity;
  const boost::shared_ptr<mdl::IRemoteSettings> remote = remoteSettings_ ? remoteSettings_() : nullptr;
  if (remote && remote->FindActivity(mapping_.GetActivityId(), activity)) {
    activityText_->SetLabel(activity.text);
    statusImage_->SetBitmap(ControlLook().GetBitmap(GetPresenceStatusIconName(activity)));
  } else {
    activityText_->SetLabel(wxEmptyString);
    statusImage_->SetBitmap(wxNullBitmap);
  }
  if (!mapping_.GetPhoneNumber().empty()) {
    numberText_->SetLabel(mapping_.GetPhoneNumber());
    diversionImage_->SetBitmap(ControlLook().GetBitmap(L"diversion.png"));
  } else {
    numberText_->SetLabel(wxEmptyString);
    diversionImage_->SetBitmap(wxNullBitmap);
  }
  // Heard as it reads: the activity, then where its calls go.
  wxString spoken = activityText_->GetLabel();
  if (!numberText_->GetLabel().empty()) spoken += (spoken.empty() ? wxString() : wxString(", ")) + numberText_->GetLabel();
  SetAccessibleName(*this, spoken);
  Layout();
}

}  // namespace gui
