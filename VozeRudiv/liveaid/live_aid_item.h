#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"

namespace mdl {

// One text or button of a notice; a click runs the slots connected to it.
class ILiveAidItemMember {
 public:
  typedef Signal<void()> ClickedSignal;

  virtual ~ILiveAidItemMember() = default;
  virtual ILiveAidItemMember& SetToolTip(const std::wstring& text) = 0;
  virtual ClickedSignal::Connection ConnectOnClicked(const ClickedSignal::Slot& slot) = 0;
};

// A notice of the live aid area: an ordered list of texts and buttons with
// an icon. Shown notices are listed by the live aid manager; a notice handed
// over with LeaveOwnership belongs to the manager, which deletes it when its
// lifetime ends. Destroying a notice takes it off the manager's list. GUI
// thread only.
class LiveAidItem : private boost::noncopyable {
 public:
  enum Type { Notice = 1, Activity = 2, ActionNotice = 3 };
  enum Icon { IconExclamation = 0, IconWarning = 1 };
  // Lifetimes of a notice handed to the manager.
  enum Lifetime { ErrorLifetime = 1, LongLifetime = 2 };

  struct Member : ILiveAidItemMember {
    ILiveAidItemMember& SetToolTip(const std::wstring& text) override {
      toolTip = text;
      return *this;
    }
    // The member keeps the slot as long as it lives (a notice handed to the
    // manager outlives whoever made it).
    ClickedSignal::Connection ConnectOnClicked(const ClickedSignal::Slot& slot) override {
      kept.push_back(clicked.Connect(slot));
      return kept.back();
    }
    void Click() { clicked(); }

    std::wstring text;
    std::wstring image;  // empty for a text member
    std::wstring toolTip;
    ClickedSignal clicked;
    std::vector<ClickedSignal::Connection> kept;
  };

  // closeMode 0: only a plain notice (type 1) can be closed by the user.
  LiveAidItem(int type, int closeMode);
  ~LiveAidItem();

  ILiveAidItemMember& AddMember(const std::wstring& text);
  ILiveAidItemMember& AddButton(const std::wstring& image, const std::wstring& text);
  void ClearMembers();
  void SetIcon(int kind);
  void SetMoreInfoUrl(const std::wstring& url) { moreInfo_ = url; }
  void Show();
  void Hide();
  // Hands the notice to the manager for `lifetime` (ErrorLifetime: 30 s,
  // LongLifetime: 30 min, any other value: that many milliseconds).
  static void LeaveOwnership(std::unique_ptr<LiveAidItem> item, int lifetime);

  int GetType() const { return type_; }
  bool IsClosable() const { return closeMode_ == 0 && type_ == Notice; }
  bool IsShown() const { return shown_; }
  int GetIcon() const { return icon_; }
  // How often the notice was shown after being hidden or re-announced.
  int GetShowCount() const { return showCount_; }
  const std::wstring& GetMoreInfoUrl() const { return moreInfo_; }
  const std::vector<std::unique_ptr<Member>>& GetMembers() const { return members_; }
  // The members' texts joined, buttons in brackets: "Anna is calling. [Answer]".
  std::wstring GetText() const;
  // The first member with that text, or null.
  Member* FindMember(const std::wstring& text) const;

 private:
  std::vector<std::unique_ptr<Member>> members_;
  std::wstring moreInfo_;
  int type_;
  int closeMode_;
  int icon_ = IconExclamation;
  int showCount_ = 0;
  bool shown_ = false;
};

}  // namespace mdl
