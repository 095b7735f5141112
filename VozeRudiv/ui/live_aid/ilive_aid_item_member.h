/*
 * Sets the contract between a notice's poster, who fills a member and connects slots to it, and
 * the row, which reads the getters to choose a control and then attaches it. Slots belong on the
 * member before the row attaches, as a button or link is wired only for the signals that have a
 * slot by then. Setters return the member, so calls can be chained.
 */
#pragma once

#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "ui/controls/menu_content.h"

class wxString;

namespace gui {
class BitmapButton;
class LinkButton;
class TextEditControl;
}  // namespace gui

namespace mdl {

// One text, picture or edit field of a notice; the row binds its control to
// the member, and the member reports clicks, menu choices and edits to the
// poster.
class ILiveAidItemMember {
 public:
  // Together with the action type this picks the row's control: a text without an action becomes a
  // label, one with an action a link.
  enum MemberType { TextType = 0, ImageType = 1, EditType = 2 };
  enum ActionType { NoActionType = 0, ClickActionType = 1, MenuActionType = 2 };
  typedef Signal<void()> ClickedSignal;
  typedef Signal<void(const std::wstring&)> EditedSignal;
  typedef Signal<void(int, const std::wstring&)> MenuSelectedSignal;
  typedef Signal<std::vector<gui::MenuContent>()> MenuContentSignal;

  virtual ~ILiveAidItemMember() = default;
  // Attaching again, or attaching null, first drops the earlier control's connections.
  virtual void AttachButton(gui::BitmapButton* button) = 0;
  virtual void AttachLink(gui::LinkButton* link) = 0;
  virtual void AttachEditControl(gui::TextEditControl* field) = 0;
  virtual ILiveAidItemMember& SetToolTip(const std::wstring& text) = 0;
  virtual ILiveAidItemMember& SetFocusedToolTip(const std::wstring& text) = 0;
  virtual ILiveAidItemMember& SetHintText(const std::wstring& text) = 0;
  virtual ILiveAidItemMember& SetImage(const std::wstring& image) = 0;
  // An empty name makes the matching getter fall back to the plain image.
  virtual ILiveAidItemMember& SetStateImages(const std::wstring& focused, const std::wstring& pressed,
                                             const std::wstring& hover, const std::wstring& disabled) = 0;
  // With hideOnClick the notice is hidden one deferred call after the slots have run.
  virtual ClickedSignal::Connection ConnectOnClicked(const ClickedSignal::Slot& slot, bool hideOnClick = false) = 0;
  virtual EditedSignal::Connection ConnectOnEdited(const EditedSignal::Slot& slot) = 0;
  virtual MenuSelectedSignal::Connection ConnectOnMenuSelected(const MenuSelectedSignal::Slot& slot) = 0;
  virtual MenuContentSignal::Connection ConnectOnMenuContent(const MenuContentSignal::Slot& slot) = 0;
  virtual int GetType() const = 0;
  virtual int GetActionType() const = 0;
  virtual std::wstring GetText() const = 0;
  virtual std::wstring GetToolTip() const = 0;
  virtual std::wstring GetFocusedToolTip() const = 0;
  virtual std::wstring GetHintText() const = 0;
  virtual std::vector<gui::MenuContent> GetMenuContent() const = 0;
  virtual std::wstring GetImage() const = 0;
  virtual std::wstring GetPressedImage() const = 0;
  virtual std::wstring GetHoverImage() const = 0;
  virtual std::wstring GetDisabledImage() const = 0;
  virtual std::wstring GetFocusedImage() const = 0;
};

}  // namespace mdl
