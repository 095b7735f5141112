/*
 * Carries events from a row's control to the poster's slots and keeps the content the row reads.
 * Attaching hooks the control's events to OnClick, OnMenuSelect or OnEdited. Menu choices and
 * edits run the slots at once, while a click passes through two deferred calls held in turn by
 * pending_: Click, which runs the slots, then HideItemAfterClick. Connecting a click or menu slot
 * also sets the action type, by which the row chooses between plain and clickable controls.
 */
#include "ui/live_aid/live_aid_item_member.h"

#include <wx/debug.h>
#include <wx/textctrl.h>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/bitmap_button.h"
#include "ui/controls/link_button.h"
#include "ui/controls/text_edit_control.h"
#include "ui/live_aid/live_aid_item.h"

namespace mdl {

using brisol::log_channel::gui;

LiveAidItemMember::LiveAidItemMember(ILiveAidItem* item, int type, const std::wstring& text)
    : item_(item), type_(type), text_(text), fieldAlive_(std::make_shared<bool>(false)) {}

LiveAidItemMember::~LiveAidItemMember() {
  if (clickPending_) BLOG_DEBUG(gui) << L"Live aid action \"" << text_ << L"\" went with its notice before it ran";
  pending_.reset();
  DropControls();
}

void LiveAidItemMember::DropControls() {
  // After ClearMembers the old controls stay until the row is rebuilt, and their handlers capture
  // this member, so they have to be cut.
  controlClick_.disconnect();
  controlMenuSelect_.disconnect();
  controlMenuContent_.disconnect();
  controlEdit_.reset();
}

template <typename Control>
void LiveAidItemMember::Attach(Control* control) {
  DropControls();
  if (!control) return;
  // Decided at this moment: a first slot connected later is not heard until the control is
  // attached again.
  if (clicked_.HasConnections()) controlClick_ = control->ConnectClicked([this] { OnClick(); });
  if (menuSelected_.HasConnections()) {
    controlMenuSelect_ =
        control->ConnectMenuItemSelected([this](int id, const std::wstring& text) { OnMenuSelect(id, text); });
  }
  if (menuContent_.HasConnections()) controlMenuContent_ = control->ConnectGetMenuContents([this] { return GetMenuContent(); });
}

void LiveAidItemMember::AttachButton(gui::BitmapButton* button) { Attach(button); }

void LiveAidItemMember::AttachLink(gui::LinkButton* link) { Attach(link); }

void LiveAidItemMember::AttachEditControl(gui::TextEditControl* field) {
  DropControls();
  field_ = field;
  *fieldAlive_ = false;
  // Each field gets a flag of its own. The destroy handler of an earlier field still holds the old
  // flag, so its late end cannot mark the new field as gone.
  fieldAlive_ = std::make_shared<bool>(field != nullptr);
  if (!field) return;
  // Filled in before the edit handler is connected, so the starting text does not count as an
  // edit.
  field->ChangeValue(text_);
  // A note or name is sent when the user is done with it, not at each key.
  controlEdit_ = field->ConnectTextChanged([this](const std::wstring& text) { OnEdited(text); });
  // From the field's end on the member answers with its stored text again.
  field->Bind(wxEVT_DESTROY, [alive = fieldAlive_](wxWindowDestroyEvent& event) {
    *alive = false;
    event.Skip();
  });
}

ILiveAidItemMember& LiveAidItemMember::SetToolTip(const std::wstring& text) {
  toolTip_ = text;
  return *this;
}

ILiveAidItemMember& LiveAidItemMember::SetFocusedToolTip(const std::wstring& text) {
  focusedToolTip_ = text;
  return *this;
}

ILiveAidItemMember& LiveAidItemMember::SetHintText(const std::wstring& text) {
  hint_ = text;
  return *this;
}

ILiveAidItemMember& LiveAidItemMember::SetImage(const std::wstring& image) {
  image_ = image;
  return *this;
}

ILiveAidItemMember& LiveAidItemMember::SetStateImages(const std::wstring& focused, const std::wstring& pressed,
                                                      const std::wstring& hover, const std::wstring& disabled) {
  focused_ = focused;
  // Empty names leave these three as they were, whereas an empty focused name clears the one set
  // before.
  if (!pressed.empty()) pressed_ = pressed;
  if (!hover.empty()) hover_ = hover;
  if (!disabled.empty()) disabled_ = disabled;
  return *this;
}

ILiveAidItemMember::ClickedSignal::Connection LiveAidItemMember::ConnectOnClicked(const ClickedSignal::Slot& slot,
                                                                                  bool hideOnClick) {
  wxASSERT_MSG(type_ != EditType, "type_ != ILiveAidItemMember::EditType");
  wxASSERT_MSG(actionType_ == NoActionType, "actionType_ == ILiveAidItemMember::NoActionType");
  hideOnClick_ = hideOnClick;
  actionType_ = ClickActionType;
  kept_.push_back(clicked_.Connect(slot));
  return kept_.back();
}

ILiveAidItemMember::EditedSignal::Connection LiveAidItemMember::ConnectOnEdited(const EditedSignal::Slot& slot) {
  wxASSERT_MSG(type_ == EditType, "type_ == ILiveAidItemMember::EditType");
  kept_.push_back(edited_.Connect(slot));
  return kept_.back();
}

ILiveAidItemMember::MenuSelectedSignal::Connection LiveAidItemMember::ConnectOnMenuSelected(
    const MenuSelectedSignal::Slot& slot) {
  wxASSERT_MSG(type_ != EditType, "type_ != ILiveAidItemMember::EditType");
  // No check for an earlier action here: the selection and content slots both set this value, in
  // either order.
  actionType_ = MenuActionType;
  kept_.push_back(menuSelected_.Connect(slot));
  return kept_.back();
}

ILiveAidItemMember::MenuContentSignal::Connection LiveAidItemMember::ConnectOnMenuContent(
    const MenuContentSignal::Slot& slot) {
  wxASSERT_MSG(type_ != EditType, "type_ != ILiveAidItemMember::EditType");
  actionType_ = MenuActionType;
  kept_.push_back(menuContent_.Connect(slot));
  return kept_.back();
}

std::wstring LiveAidItemMember::GetText() const {
  // The flag is tested before the field is touched, since field_ keeps its old address after the
  // control is destroyed.
  if (type_ == EditType && field_ && *fieldAlive_) return field_->GetValue().ToStdWstring();
  return text_;
}

std::vector<gui::MenuContent> LiveAidItemMember::GetMenuContent() const {
  if (!menuContent_.HasConnections()) return {};
  auto entries = menuContent_();
  return entries ? *entries : std::vector<gui::MenuContent>();
}

void LiveAidItemMember::OnClick() {
  // The action runs once the control's own handler is left: its slot may
  // lay the notice out anew, which destroys the control.
  clickPending_ = true;
  // A second click before the first has run replaces the waiting call, so the slots run once for
  // both.
  pending_ = std::make_unique<AsyncExec>([this] { Click(); }, 0, true);
}

void LiveAidItemMember::Click() {
  clickPending_ = false;
  // Named: a diagnostic log (and a test) tells which action of the notice
  // the user took, once it is taken, not when a notice that went before it
  // ran dropped it.
  BLOG_DEBUG(gui) << L"Live aid action clicked: \"" << text_ << L"\"";
  // The hide is scheduled first: a slot that deletes the notice cancels it.
  pending_ = std::make_unique<AsyncExec>([this] { HideItemAfterClick(); }, 0, true);
  // Stays the last statement: a slot may delete the notice, and this member with it.
  clicked_();
}

void LiveAidItemMember::HideItemAfterClick() {
  if (!hideOnClick_) return;
  // For an owned notice Hide deletes this member as well, so nothing may follow it.
  if (auto* item = dynamic_cast<LiveAidItem*>(item_)) item->Hide();
}

void LiveAidItemMember::OnEdited(const std::wstring& text) {
  BLOG_DEBUG(gui) << L"On Edited";
  // Leaves text_ as it was: once the field is gone, GetText answers with the text the member was
  // made with, not the edited one.
  edited_(text);
}

void LiveAidItemMember::OnMenuSelect(int id, const std::wstring& text) {
  BLOG_DEBUG(gui) << L"Menu Select";
  menuSelected_(id, text);
}

}  // namespace mdl
