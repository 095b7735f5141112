#include "liveaid/live_aid_panel.h"

#include <stdexcept>

#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "controls/control_look.h"
#include "controls/look_helpers.h"
#include "controls/static_bitmap_ex.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "liveaid/live_aid_window.h"

namespace gui {

using brisol::log_channel::gui;

namespace {
constexpr int kAvatarSize = 48;
constexpr int kListHeightAt96Dpi = 69;
}  // namespace

LiveAidPanel::LiveAidPanel(std::weak_ptr<mdl::ILiveAidManager> manager, AbstractPanel* parent, wxSizer* sizer,
                           int growth)
    : AbstractPanel(parent, sizer, wxHORIZONTAL, growth) {
  SetName("LiveAidPanel");
  SetBackgroundColour(GetBrandingHeaderColour());
  SetForegroundColour(GetBrandingHeaderTextColour());
  window_ = new LiveAidWindow(std::move(manager), this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                              "LiveAidWindow");
  avatar_ = new wxStaticBitmapEx(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "Avatar");
  avatar_->ConnectClicked([](wxStaticBitmapEx*) { BLOG_DEBUG(gui) << L"Click on avatar"; });
  SetDefaultAvatar();
  GetBoxSizer()->Add(avatar_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  GetBoxSizer()->Add(window_, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 8);
  // The strip keeps its height, whatever the number of notices: the list
  // scrolls, and the window below does not move.
  window_->SetMinSize(wxSize(-1, FromDIP(kListHeightAt96Dpi)));
  window_->SetMaxSize(wxSize(-1, FromDIP(kListHeightAt96Dpi)));
}

LiveAidPanel::~LiveAidPanel() = default;

void LiveAidPanel::FollowOwnPresence(OwnAvatarServices services) {
  own_ = std::move(services);
  presenceChanged_.reset();
  if (own_.presence) {
    presenceChanged_ = own_.presence->ConnectOnPresenceChanged([this] {
      BLOG_DEBUG(gui) << L"Handle Presence updated";
      UpdateLiveAidItem(own_.signedIn && own_.signedIn());
    });
  }
  UpdateLiveAidItem(own_.signedIn && own_.signedIn());
}

int LiveAidPanel::MarkOf(bool knownActivity, int configuredAvailability, int ownAvailability) {
  if (!knownActivity) return NoMark;
  int available = configuredAvailability;
  if (ownAvailability == mdl::presence::kAvailable) available = 1;
  if (ownAvailability == mdl::presence::kNotAvailable) available = 0;
  if (available == 0) return RedMark;
  if (available == 1) return GreenMark;
  return NoMark;
}

void LiveAidPanel::UpdateLiveAidItem(bool signedIn) {
  BLOG_DEBUG(gui) << L"LiveAidPanel::UpdateLiveAidItem  SignedIn:" << signedIn;
  if (!signedIn || !own_.presence) return;
  const auto remote = own_.remoteSettings ? own_.remoteSettings() : nullptr;
  mdl::IRemoteSettings::Activity activity;
  const bool known = remote && remote->FindActivity(own_.presence->GetActivity().id, activity);
  SetAvatarPresence(MarkOf(known, activity.available, own_.presence->GetAvailability()));
}

void LiveAidPanel::SetAvatarPresence(int mark) {
  BLOG_DEBUG(gui) << L"LiveAidPanel::SetAvatarPresence presence:" << mark;
  presence_ = mark;
  ShowAvatar();
}

void LiveAidPanel::SetAvatarImage(const wxImage& image) {
  avatarPicture_ = wxBitmap(image.Scale(kAvatarSize, kAvatarSize, wxIMAGE_QUALITY_HIGH));
  ShowAvatar();
}

void LiveAidPanel::SetDefaultAvatar() {
  try {
    SetAvatarImage(ControlLook().GetBitmap(L"avatar_user.png").ConvertToImage());
  } catch (const std::invalid_argument& e) {
    BLOG_ERROR(gui) << L"No default avatar: " << e.what();
    SetAvatarImage(wxImage(kAvatarSize, kAvatarSize));
  }
}

void LiveAidPanel::ShowAvatar() {
  if (!avatar_ || !avatarPicture_.IsOk()) return;
  wxBitmap shown = avatarPicture_;
  try {
    shown = LoadBitmapWithAlpha(avatarPicture_, GetBackgroundColour(), presence_);
  } catch (const std::invalid_argument& e) {
    BLOG_ERROR(gui) << L"Avatar frame missing: " << e.what();
  }
  avatar_->SetBitmap(shown);
  Layout();
}

}  // namespace gui
