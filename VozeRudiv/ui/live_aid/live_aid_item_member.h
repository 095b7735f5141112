#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>

#include "ui/live_aid/ilive_aid_item_member.h"

class wxCommandEvent;

namespace mdl {

class AsyncExec;
class ILiveAidItem;

// A member of a LiveAidItem, made only by its content operations. A click
// on the bound control reaches the poster one deferred call later, never
// inside the control's own event: the poster may then change or remove the
// notice, which rebuilds or destroys the row. GUI thread only.
class LiveAidItemMember : public ILiveAidItemMember, private boost::noncopyable {
 public:
  LiveAidItemMember(ILiveAidItem* item, int type, const std::wstring& text);
  ~LiveAidItemMember() override;

  void AttachButton(gui::BitmapButton* button) override;
  void AttachLink(gui::LinkButton* link) override;
  void AttachEditControl(gui::TextEditControl* field) override;
  ILiveAidItemMember& SetToolTip(const std::wstring& text) override;
  ILiveAidItemMember& SetFocusedToolTip(const std::wstring& text) override;
  ILiveAidItemMember& SetHintText(const std::wstring& text) override;
  ILiveAidItemMember& SetImage(const std::wstring& image) override;
  ILiveAidItemMember& SetStateImages(const std::wstring& focused, const std::wstring& pressed,
                                     const std::wstring& hover, const std::wstring& disabled) override;
  // The member keeps every slot for as long as it lives: a notice handed to
  // the manager outlives whoever posted it. Disconnecting the returned
  // connection ends the slot earlier.
  ClickedSignal::Connection ConnectOnClicked(const ClickedSignal::Slot& slot, bool hideOnClick = false) override;
  EditedSignal::Connection ConnectOnEdited(const EditedSignal::Slot& slot) override;
  MenuSelectedSignal::Connection ConnectOnMenuSelected(const MenuSelectedSignal::Slot& slot) override;
  MenuContentSignal::Connection ConnectOnMenuContent(const MenuContentSignal::Slot& slot) override;
  int GetType() const override { return type_; }
  int GetActionType() const override { return actionType_; }
  std::wstring GetText() const override;
  std::wstring GetToolTip() const override { return toolTip_; }
  std::wstring GetFocusedToolTip() const override { return focusedToolTip_; }
  std::wstring GetHintText() const override { return hint_; }
  std::vector<gui::MenuContent> GetMenuContent() const override;
  std::wstring GetImage() const override { return image_; }
  std::wstring GetPressedImage() const override { return pressed_.empty() ? image_ : pressed_; }
  std::wstring GetHoverImage() const override { return hover_.empty() ? image_ : hover_; }
  std::wstring GetDisabledImage() const override { return disabled_.empty() ? image_ : disabled_; }
  std::wstring GetFocusedImage() const override { return focused_.empty() ? image_ : focused_; }

  // What a click on the bound control starts: the poster hears of it after
  // a deferred call (about 10 ms).
  void OnClick();
  // The deferred half of a click, at once: the poster's slots run now and
  // a hide-on-click notice goes one deferred call later.
  void Click();
  void OnEdited(const std::wstring& text);
  void OnMenuSelect(int id, const std::wstring& text);
  bool HasClickSlots() const { return clicked_.HasConnections(); }

 private:
  template <typename Control>
  void Attach(Control* control);
  void HideItemAfterClick();
  void DropControls();

  ILiveAidItem* item_;
  int type_;
  std::wstring text_;
  std::wstring toolTip_;
  std::wstring focusedToolTip_;
  std::wstring hint_;
  std::wstring image_;
  std::wstring pressed_;
  std::wstring disabled_;
  std::wstring hover_;
  std::wstring focused_;
  bool hideOnClick_ = false;
  int actionType_ = NoActionType;
  boost::signals2::scoped_connection controlClick_;
  boost::signals2::scoped_connection controlMenuSelect_;
  boost::signals2::scoped_connection controlMenuContent_;
  gui::TextEditControl* field_ = nullptr;
  // The field's committed text (Enter, or leaving it), not every key.
  boost::shared_ptr<boost::signals2::scoped_connection> controlEdit_;
  // The field goes with its row; the member must know when.
  std::shared_ptr<bool> fieldAlive_;
  ClickedSignal clicked_;
  EditedSignal edited_;
  MenuSelectedSignal menuSelected_;
  MenuContentSignal menuContent_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> kept_;
  std::unique_ptr<AsyncExec> pending_;
  bool clickPending_ = false;
};

}  // namespace mdl
