#include "ui/live_aid/live_aid_panel.h"

#include <algorithm>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/account/user_account_event.h"
#include "engine/contact/individual_contact.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/focus_look.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/static_bitmap_ex.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_window.h"
#include "ui/popups/user_info_popup.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

using brisol::log_channel::gui;

namespace {
constexpr int kAvatarSize = 48;
constexpr int kListHeightAt96Dpi = 69;
constexpr int kLinesShown = 3;
constexpr int kMostLinesShown = 4;
constexpr unsigned kContactRetryMs = 5000;

// The user as a contact of the account ("sip:" and the own address), an
// identity of the own server, so that its vCard comes from there.
boost::shared_ptr<mdl::Contact> MakeOwnContact(mdl::IUserAccount* account, const std::wstring& address) {
  std::string uri = "sip:";
  for (wchar_t c : address) uri.push_back(static_cast<char>(c));
  try {
    const resip::NameAddr nameAddr{resip::Data(uri)};
    mdl::RemoteId identity(nameAddr, false);
    identity.SetAsserted(true);
    return boost::make_shared<mdl::IndividualContact>(account, identity.GetNameAddr(), identity);
  } catch (const std::exception& e) {
    BLOG_WARNING(gui) << L"The own address does not read as one: " << brisol::Utf8ToWide(e.what());
    return nullptr;
  }
}

}  // namespace

OwnAvatarServices AccountAvatarServices(
    mdl::IUserAccount* account, mdl::ISettingsManager* settings,
    std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings, mdl::ITimerSource* timers) {
  OwnAvatarServices avatar;
  avatar.signedIn = [account] { return account->IsSignedIn(); };
  avatar.onAccountEvent = [account](std::function<void()> slot) {
    return account->ConnectOnEvent([slot](const mdl::UserAccountEventPtr&) { slot(); });
  };
  avatar.remoteSettings = std::move(remoteSettings);
  avatar.presence = account->GetPersonalPresenceManager();
  if (settings) avatar.userName = [settings] { return settings->GetString(L"/server/user-name", L""); };
  avatar.makeOwnContact = [account](const std::wstring& address) { return MakeOwnContact(account, address); };
  avatar.timers = timers;
  return avatar;
}

LiveAidPanel::LiveAidPanel(std::weak_ptr<mdl::ILiveAidManager> manager, AbstractPanel* parent, wxSizer* sizer,
                           int growth)
    : AbstractPanel(parent, sizer, wxHORIZONTAL, growth) {
  SetName("LiveAidPanel");
  SetBackgroundColour(GetBrandingHeaderColour());
  SetForegroundColour(GetBrandingHeaderTextColour());
  window_ = new LiveAidWindow(std::move(manager), this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                              "LiveAidWindow");
  // The picture cannot hold the keyboard itself (it has no window of its
  // own): the window around it does, so Tab reaches the own card too.
  avatarStop_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE,
                             "AvatarKeyStop");
  avatarStop_->SetBackgroundColour(GetBackgroundColour());
  avatarStop_->SetSizer(new wxBoxSizer(wxHORIZONTAL));
  avatar_ = new wxStaticBitmapEx(avatarStop_, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "Avatar");
  avatar_->SetAcceptsFocus(false);
  avatar_->ConnectClicked([this](wxStaticBitmapEx*) { OnImageButton(); });
  avatarStop_->GetSizer()->Add(avatar_, 0, wxALL, FromDIP(2));
  avatarStop_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (!event.HasAnyModifiers() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE)) {
      BLOG_DEBUG(gui) << L"Avatar by keyboard";
      OnImageButton();
      return;
    }
    event.Skip();
  });
  avatarStop_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(avatarStop_);
    if (wxWindow::FindFocus() == avatarStop_) DrawFocusFrame(*avatarStop_, dc, wxRect(avatarStop_->GetClientSize()));
  });
  for (const auto type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS}) {
    avatarStop_->Bind(type, [this](wxFocusEvent& event) {
      avatarStop_->Refresh();
      event.Skip();
    });
  }
  // Tab meets the picture first, as the eye does.
  avatarStop_->MoveBeforeInTabOrder(window_);
  SetDefaultAvatar();
  GetBoxSizer()->Add(avatarStop_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(6));
  GetBoxSizer()->Add(window_, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 8);
  // The strip shows three rows, whatever the number of notices: the list
  // scrolls. Its height follows the rows' (a fixed height cut the third
  // line in half where the text is larger than usual), up to four lines:
  // notices wrapped onto many lines in a narrow window scroll too.
  window_->ShowLines(kLinesShown, kMostLinesShown, FromDIP(kListHeightAt96Dpi));
}

LiveAidPanel::~LiveAidPanel() {
  retry_.reset();
  contactChanged_.reset();
  if (popup_) popup_->Dismiss();
}

wxWindow* LiveAidPanel::GetAvatar() const { return avatar_; }

void LiveAidPanel::FollowOwnPresence(OwnAvatarServices services) {
  own_ = std::move(services);
  presenceChanged_.reset();
  vcardChanged_.reset();
  accountEvents_.reset();
  OnUserAccountEvent();
  if (own_.onAccountEvent) accountEvents_ = own_.onAccountEvent([this] { OnUserAccountEvent(); });
  if (own_.presence) {
    vcardChanged_ = own_.presence->ConnectOnVcardChanged([this](const std::wstring& url) { OnVCardURLChanged(url); });
    presenceChanged_ = own_.presence->ConnectOnPresenceChanged([this] {
      BLOG_DEBUG(gui) << L"Handle Presence updated";
      UpdateLiveAidItem(own_.signedIn && own_.signedIn());
    });
  }
  UpdateLiveAidItem(own_.signedIn && own_.signedIn());
}

void LiveAidPanel::OnUserAccountEvent() {
  const bool signedIn = own_.signedIn && own_.signedIn();
  BLOG_DEBUG(gui) << L"Handle User Account event. Signed In: " << signedIn;
  if (signedIn == signedIn_) return;
  signedIn_ = signedIn;
  if (!signedIn) {
    OnContactInfoLost();
    // Signed out nobody sees the presence the mark showed: it stood
    // "available" over a user the server no longer knew was there.
    SetAvatarPresence(NoMark);
  } else if (!ownContact_) {
    StartContactInfoUpdate();
  }
}

std::wstring LiveAidPanel::OwnAddress() const {
  const auto remote = own_.remoteSettings ? own_.remoteSettings() : nullptr;
  const std::wstring user = remote ? remote->GetUserId(L"") : std::wstring();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  if (!user.empty() && !domain.empty()) return user + L"@" + domain;
  return own_.userName ? own_.userName() : std::wstring();
}

void LiveAidPanel::StartContactInfoUpdate() {
  BLOG_DEBUG(gui) << L"StartContactInfoUpdate";
  contactChanged_.reset();
  ownContact_ = own_.makeOwnContact ? own_.makeOwnContact(OwnAddress()) : nullptr;
  contactInfoAvailable_ = false;
  if (!ownContact_) return;
  if (!vcardUrl_.empty()) ownContact_->SetVcardUrl(vcardUrl_);
  // Listening before asking: a record that comes at once is not missed.
  contactChanged_ = ownContact_->ConnectOnChanged([this] { OnContactInfoUpdated(); });
  if (ownContact_->GetContactInfo(mdl::Contact::Full)) OnContactInfoUpdated();
}

void LiveAidPanel::OnContactInfoUpdated() {
  BLOG_DEBUG(gui) << L"Handle Contact Info updated";
  if (!ownContact_) return;
  const mdl::ContactInfo* info = ownContact_->GetContactInfo(mdl::Contact::Full);
  if (!info) {
    BLOG_DEBUG(gui) << L"No Contact info. Try in 5 seconds...";
    mdl::ITimerSource& timers = own_.timers ? *own_.timers : mdl::GlibTimerSource();
    retry_ = timers.StartOneShot(kContactRetryMs, [this] { StartContactInfoUpdate(); });
    return;
  }
  contactInfoAvailable_ = true;
  // The picture opens the user's own card: a screen reader names it so.
  SetAccessibleName(*avatar_, ownContact_->GetDisplayName());
  SetAccessibleState(*avatar_, AccessibleState::Unavailable, false);
  wxImage photo;
  if (!info->image.empty()) {
    wxLogNull quiet;
    wxMemoryInputStream bytes(info->image.data(), info->image.size());
    photo.LoadFile(bytes, wxString(info->photoType), -1);
  }
  if (photo.IsOk()) {
    BLOG_DEBUG(gui) << L"Avatar from the contact's photo";
    SetAvatarImage(photo);
  } else {
    SetDefaultAvatar();
  }
  // One record is enough: the photo does not follow later changes.
  contactChanged_.reset();
}

void LiveAidPanel::OnContactInfoLost() {
  BLOG_DEBUG(gui) << L"LiveAidPanel::OnContactInfoLost";
  // Signed out, a retry would make the contact again.
  retry_.reset();
  contactChanged_.reset();
  ownContact_.reset();
  contactInfoAvailable_ = false;
  SetAccessibleState(*avatar_, AccessibleState::Unavailable, true);
  SetDefaultAvatar();
}

void LiveAidPanel::OnVCardURLChanged(const std::wstring& url) {
  BLOG_DEBUG(gui) << L"Handle VCard URL changed";
  vcardUrl_ = url;
  StartContactInfoUpdate();
}

void LiveAidPanel::OnImageButton() {
  BLOG_DEBUG(gui) << L"Click on avatar";
  if (popup_) {
    popup_->Dismiss();
    popup_ = nullptr;
  }
  if (!ownContact_ || !contactInfoAvailable_) return;
  popup_ = new UserInfoPopup(
      avatar_, [this](wxWindow* parent) { return MakeOwnCard(parent); }, [this] { popup_ = nullptr; });
  popup_->ShowBelowParent();
  BLOG_DEBUG(gui) << L"Own card shown";
}

wxWindow* LiveAidPanel::MakeOwnCard(wxWindow* parent) const {
  // The user's own card: the picture, the name and what the record says of
  // the user's place.
  auto* card = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "OwnContactCard");
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(new wxStaticBitmap(card, wxID_ANY, avatarPicture_, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
             0, wxALL, 8);
  auto* lines = new wxBoxSizer(wxVERTICAL);
  auto* name = new wxStaticText(card, wxID_ANY, ownContact_->GetDisplayName(), wxDefaultPosition, wxDefaultSize, 0,
                                "staticText");
  name->SetFont(name->GetFont().Bold());
  lines->Add(name, 0, wxBOTTOM, 4);
  const mdl::ContactInfo* info = ownContact_->GetContactInfo(mdl::Contact::Full);
  std::vector<std::wstring> texts;
  if (info) texts = {info->title, info->department, info->email};
  texts.push_back(ownContact_->GetAddress());
  for (const std::wstring& text : texts) {
    if (text.empty()) continue;
    lines->Add(new wxStaticText(card, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText"));
  }
  sizer->Add(lines, 1, wxTOP | wxBOTTOM | wxRIGHT, 8);
  card->SetSizerAndFit(sizer);
  return card;
}

int LiveAidPanel::MarkOf(bool knownActivity, const std::wstring& activityId, int configuredAvailability,
                         int ownAvailability) {
  if (!knownActivity) return NoMark;
  mdl::IRemoteSettings::Activity activity;
  activity.id = activityId;
  activity.available = configuredAvailability;
  if (ownAvailability == mdl::presence::kAvailable) activity.available = 1;
  if (ownAvailability == mdl::presence::kNotAvailable) activity.available = 0;
  switch (GetPresenceBadgeKind(activity)) {
    case kBadgeAvailable: return GreenMark;
    case kBadgeAway: return AwayMark;
    case kBadgeBusy: return RedMark;
    default: return NoMark;
  }
}

void LiveAidPanel::UpdateLiveAidItem(bool signedIn) {
  BLOG_DEBUG(gui) << L"LiveAidPanel::UpdateLiveAidItem  SignedIn:" << signedIn;
  if (!signedIn || !own_.presence) return;
  const auto remote = own_.remoteSettings ? own_.remoteSettings() : nullptr;
  mdl::IRemoteSettings::Activity activity;
  const bool known = remote && remote->FindActivity(own_.presence->GetActivity().id, activity);
  SetAvatarPresence(MarkOf(known, activity.id, activity.available, own_.presence->GetAvailability()));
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
  avatarStop_->Layout();
  Layout();
  // Where the avatar is, for the program's tests, which click it.
  if (avatar_->IsShownOnScreen()) {
    const wxRect area = avatar_->GetScreenRect();
    BLOG_DEBUG(gui) << L"Own avatar at " << area.x + area.width / 2 << L"," << area.y + area.height / 2;
  }
}

}  // namespace gui
