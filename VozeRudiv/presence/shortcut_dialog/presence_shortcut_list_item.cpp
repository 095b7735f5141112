/*
 * Builds a row's controls once, empty, and fills them from the shortcut whenever Update runs.
 * Update reads the configuration through a source instead of a kept document, so it sees the one
 * current at that moment. Nothing here listens for changes: after the shortcut or the
 * configuration changes, the row stays as it was until Update is called.
 */
#include "presence/shortcut_dialog/presence_shortcut_list_item.h"

#include <initializer_list>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "engine/presence/ishortcut.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/translate.h"
#include "ui/controls/control_look.h"
#include "ui/presence_look/shortcut_look.h"

namespace gui {

// The shortcut must not be null: construction already runs Update, which reads it without a check.
PresenceShortcutListItem::PresenceShortcutListItem(ListWindow* list,
                                                   boost::shared_ptr<mdl::presence::IShortcut> shortcut,
                                                   RemoteSettingsSource remoteSettings, wxWindow* parent,
                                                   wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                   const wxString& name)
    : ContactListItemBase(list, parent, wxVERTICAL, id, pos, size, style, name),
      shortcut_(std::move(shortcut)),
      remoteSettings_(std::move(remoteSettings)) {
  SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  CreateControls();
}

void PresenceShortcutListItem::CreateControls() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  icon_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
  row->Add(icon_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  nameText_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  wxFont font = nameText_->GetFont();
  // The cast drops the fraction: 9 points times 1.2 is 10.8 and gives 10.
  font.SetPointSize(static_cast<int>(font.GetPointSize() * 1.2));
  nameText_->SetFont(font);
  texts->Add(nameText_, 0, wxBOTTOM, 2);
  detailText_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  texts->Add(detailText_, 0);
  row->Add(texts, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 6);
  warning_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
  row->Add(warning_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
  GetSizer()->Add(row, 0, wxEXPAND);
  // wxWidgets does not pass mouse events up from a child window to its parent, so without these
  // bindings a click on a text or a picture would miss the row.
  for (wxWindow* child : std::initializer_list<wxWindow*>{icon_, nameText_, detailText_, warning_}) {
    child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  }
  Update();
  Layout();
}

// Without a configuration document no activity is known, and the row shows its warning. Ids are
// compared exactly, case included.
bool PresenceShortcutListItem::IsActivityKnown(const std::wstring& activityId) const {
  const boost::shared_ptr<mdl::IRemoteSettings> remote = remoteSettings_ ? remoteSettings_() : nullptr;
  if (!remote) return false;
  for (const auto& activity : remote->GetActivities()) {
    if (activity.id == activityId) return true;
  }
  return false;
}

void PresenceShortcutListItem::Update() {
  const std::wstring name = shortcut_->GetName();
  nameText_->SetLabel(name.empty() ? Tr("Unnamed shortcut") : name);

  std::wstring duration;
  const bool hasDuration = GetShortcutDurationText(shortcut_->GetDurationType(),
                                                                shortcut_->GetDurationMinutes(), duration, true);
  std::wstring detail;
  const bool known = IsActivityKnown(shortcut_->GetActivityId());
  // A known activity gives "At lunch, ~30 minutes"; an unknown one leaves the duration alone, as
  // in "~1 hour 30 minutes" for 90 minutes.
  if (known) {
    mdl::IRemoteSettings::Activity activity;
    // IsActivityKnown has let go of its document, so this one is fetched and checked anew.
    const boost::shared_ptr<mdl::IRemoteSettings> remote = remoteSettings_ ? remoteSettings_() : nullptr;
    if (hasDuration && remote && remote->FindActivity(shortcut_->GetActivityId(), activity)) {
      detail = activity.text + L", " + duration;
    }
  } else if (hasDuration) {
    detail = duration;
  }
  detailText_->SetLabel(detail);

  icon_->SetBitmap(ControlLook().GetBitmap(GetShortcutImageFileName(shortcut_->GetImageId(), true)));
  // Update may run on a row that showed the warning before, so the picture and the tooltip are
  // both taken back.
  if (known) {
    warning_->SetBitmap(wxNullBitmap);
    warning_->UnsetToolTip();
  } else {
    warning_->SetBitmap(ControlLook().GetBitmap(L"liveaid_exclamation.png"));
    warning_->SetToolTip(Tr("Activity no longer valid. Please update the shortcut."));
  }
  // The new labels and bitmaps may differ in size from the old ones.
  Layout();
}

}  // namespace gui
