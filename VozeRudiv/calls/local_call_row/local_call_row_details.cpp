// The open local call row's lines about the call: the information it came
// with, the camp-on line with its re-queue button, and the details of the
// party the call was first meant for (their panel, shown by the layout and
// the setting).
#include <cstdint>
#include <exception>

#include <boost/format.hpp>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/imain_view.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/link_button.h"
#include "ui/lists/list_window.h"

namespace gui {

using call_row_parts::Picture;
using call_row_parts::Tr;
using call_row_parts::kShowTargetKey;

// Only the cached flag changes here; the panel's visibility follows when
// ExpandTargetContactDetails next reads it. No settings manager, or no stored value, counts as 1
// (shown), and a value other than 1 turns the details off.
void LocalCallListItem::OnTargetSettingChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle TargetSetting Changed";
  const auto* settings = GetCallRowServices().settings;
  showTargetSetting_ = !settings || settings->GetInt(kShowTargetKey, 1) == 1;
}

void LocalCallListItem::UpdateCallInformation() {
  const std::wstring information = channel_ ? channel_->GetCallInformation() : std::wstring();
  // The label is cleared as well as hidden, so text from an earlier state of the call cannot
  // reappear when the row is expanded.
  callInfoText_->SetLabel(information.empty() ? std::wstring() : Tr("Call information: ") + information);
  callInfoText_->Show(IsExpanded() && !information.empty());
}

// A call without camp-on information gets no line: the method returns before it creates any
// control, so campOnSizer_, campOnText_ and requeueButton_ are not set here.
void LocalCallListItem::BuildCampOnLine() {
  mdl::RemoteId party;
  std::int32_t waited = -1;
  if (!channel_ || !channel_->GetCampOnInfo(party, waited)) return;
  campOnSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(campOnSizer_, 0, wxEXPAND | wxALL, 5);
  std::wstring name = party.GetDisplayName();
  if (name.empty()) name = party.GetNumberOrAddress();
  std::wstring text;
  // The format is a translated text, and boost::format throws when its placeholders do not match
  // the arguments, for example two arguments for a text with only %1%. Caught here, a bad
  // translation does not stop the row from being built.
  try {
    text = waited < 0 ? (boost::wformat(Tr("Waiting for %1%")) % name).str()
                      : (boost::wformat(Tr("Waiting for %1% since %2%")) % name % FormatDuration(0, 0, waited)).str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    text = Tr("Waiting for %1%");
  }
  campOnText_ = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  campOnSizer_->Add(campOnText_, 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(campOnText_);
  requeueButton_ = AddButton(campOnSizer_, wxID_ANY, L"requeue", _("Re-queue Call"), "RequeueButton", true);
  // SetFlag replaces all the flags the item had from AddButton, so the button has no border at the
  // top; the border's width is unchanged.
  campOnSizer_->GetItem(requeueButton_)->SetFlag(wxLEFT | wxRIGHT | wxBOTTOM);
  requeueButton_->Bind(wxEVT_BUTTON, &LocalCallListItem::OnRequeueBtn, this);
}

// Builds the header and the panel once, both hidden. The panel gets its target only when
// ExpandTargetContactDetails opens it, and that method uses the chevron and panel unchecked, so
// this must have run first.
void LocalCallListItem::BuildTargetDetails() {
  // Index 0 is the picture for closed details, index 1 the one for open details.
  chevronBitmaps_ = {Picture(*this, L"chevron_up.png"), Picture(*this, L"chevron_down.png")};
  // Lines the panel up with the title's left edge: the chevron's left border of 5, its width, and
  // the title's left border of 5. A chevron 16 pixels wide gives 26.
  const int indent = chevronBitmaps_[0].GetWidth() + 10;
  targetDetailsHeaderSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(targetDetailsHeaderSizer_, 0, wxEXPAND);
  targetDetailsChevron_ = new wxStaticBitmap(this, wxID_ANY, chevronBitmaps_[0], wxDefaultPosition, wxDefaultSize, 0,
                                             "TargetDetailsChevron");
  targetDetailsHeaderSizer_->Add(targetDetailsChevron_, 0, wxTOP | wxBOTTOM | wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
  // A stop of the row's buttons, as the caller's "Details".
  auto* title = new LinkButton(this, _("Details"));
  title->SetName("TargetDetailsTitle");
  title->SetNormalColour(GetForegroundColour());
  title->SetHoverColour(GetForegroundColour());
  title->ConnectClicked([this] { OnTargetDetailsChevron(); });
  SetAccessibleState(*title, AccessibleState::Expandable, true);
  targetDetailsTitle_ = title;
  targetDetailsHeaderSizer_->Add(title, 0, wxLEFT | wxRIGHT | wxALIGN_CENTRE_VERTICAL, 5);
  targetDetailsHeaderSizer_->AddStretchSpacer(1);
  targetDetailsChevron_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnTargetDetailsChevron(); });
  targetDetailsSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(targetDetailsSizer_, 0, wxEXPAND | wxLEFT | wxRIGHT, indent);
  TargetInfoServices services;
  const CallRowServices rows = GetCallRowServices();
  services.account = rows.account;
  services.settings = rows.settings;
  services.timers = rows.timers;
  services.contacts = rows.targetContacts;
  // A number of the target's card is called, or gets the call waiting for
  // a transfer target.
  services.calls = rows.callManager;
  services.appState = rows.appStateManager;
  // The cast gives null when the main window does not implement IMainView, so the panel may get no
  // main view.
  services.mainView = dynamic_cast<const IMainView*>(rows.mainWindow);
  targetInfoPanel_ = new TargetInfoPanel(this, this, services, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL);
  targetDetailsSizer_->Add(targetInfoPanel_, 1, wxEXPAND);
  // Hiding a sizer reaches only the items it holds at that moment, so this comes after the title
  // and the panel were added.
  detailsSizer_->Show(targetDetailsHeaderSizer_, false, true);
  detailsSizer_->Show(targetDetailsSizer_, false, true);
}

// An empty id, also returned without a channel, means there is no target to open.
std::string LocalCallListItem::GetInitialTargetUserId() const {
  return channel_ ? channel_->GetInitialTargetUser() : std::string();
}

void LocalCallListItem::OnTargetDetailsChevron() { ExpandTargetContactDetails(!targetDetailsOpen_); }

// targetDetailsOpen_ records what was asked for, not what is visible. If the setting is off,
// opening a known target leaves the flag true and the panel hidden, and the next click closes it.
void LocalCallListItem::ExpandTargetContactDetails(bool open) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Expand/Collapse target details";
  if (open) {
    targetDetailsChevron_->SetBitmap(chevronBitmaps_[1]);
    targetDetailsOpen_ = true;
    const std::string target = GetInitialTargetUserId();
    if (target.empty()) {
      targetDetailsOpen_ = false;
    } else {
      // Done at each opening, so the panel gets the target the channel names now.
      targetInfoPanel_->Init(target);
    }
    detailsSizer_->Show(targetDetailsSizer_, targetDetailsOpen_ && targetLayout_ && showTargetSetting_, true);
  } else {
    detailsSizer_->Show(targetDetailsSizer_, false, true);
    targetDetailsOpen_ = false;
    targetDetailsChevron_->SetBitmap(chevronBitmaps_[0]);
  }
  // Reported after both branches, so a screen reader hears "not expanded" when opening found no
  // target.
  if (targetDetailsTitle_) SetAccessibleState(*targetDetailsTitle_, AccessibleState::Expanded, targetDetailsOpen_);
  {
    // The lock ends with this block, so layout and list refresh appear as one change, and painting
    // is on again before KeepButtonsInView measures and scrolls.
    wxWindowUpdateLocker freeze(this);
    Layout();
    if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  }
  KeepButtonsInView();
}

void LocalCallListItem::OnTargetInfoPanelUpdated(TargetInfoPanel*) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle TargetInfoPanelUpdated for call "
                                       << (channel_ ? channel_->GetId() : std::wstring());
  // The row's height follows the panel's.
  const int before = GetSize().GetHeight();
  Layout();
  // The height is compared after both the layout and the list's refresh, so a resize by either one
  // counts.
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  // Only a row that grew or shrank moves the list: a presence change
  // leaves where the user scrolled to.
  if (GetSize().GetHeight() != before) KeepButtonsInView();
}

// Scrolls the list just far enough to show the hang-up button, whose position stands for the row
// of buttons. After closing the details it returns early, since they are no longer shown.
void LocalCallListItem::KeepButtonsInView() {
  ListWindow* list = GetListWindow();
  // Only the row the user works with moves the list.
  if (!list || !IsExpanded() || !IsTargetDetailsShown() || !hangupButton_) return;
  const int view = list->GetClientSize().GetHeight();
  if (GetSize().GetHeight() <= view) {
    list->ScrollToItem(this);
    return;
  }
  // Taller than the pane: the buttons rather than the row's top.
  int unitX = 0, unitY = 0;
  list->GetScrollPixelsPerUnit(&unitX, &unitY);
  // A list that does not scroll vertically has a unit of 0, which the divisions below cannot take.
  if (unitY <= 0) return;
  // Row positions already include the scrolling, so these are distances from the top of the
  // visible pane; a negative top lies above it.
  const int top = GetPosition().y + hangupButton_->GetPosition().y;
  const int bottom = top + hangupButton_->GetSize().GetHeight();
  int x = 0, y = 0;
  list->GetViewStart(&x, &y);
  if (bottom > view) {
    // Rounds up to whole scroll units so that the button's lower edge is not cut off. With bottom
    // 430, view 400 and a unit of 20, (30 + 19) / 20 gives 2 units; -1 keeps the horizontal
    // position.
    list->Scroll(-1, y + (bottom - view + unitY - 1) / unitY);
  } else if (top < 0) {
    list->Scroll(-1, y - (-top + unitY - 1) / unitY);
  }
  list->Refresh();
}

// Each sizer is asked about its direct child, because IsShown does not search nested sizers.
bool LocalCallListItem::IsTargetDetailsShown() const {
  return GetSizer()->IsShown(detailsSizer_) && detailsSizer_->IsShown(targetDetailsSizer_);
}

// Separate from the panel's check, as the header can be visible while the details are closed.
bool LocalCallListItem::IsTargetDetailsHeaderShown() const {
  return GetSizer()->IsShown(detailsSizer_) && detailsSizer_->IsShown(targetDetailsHeaderSizer_);
}

}  // namespace gui
