#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "ui/live_aid/ilive_aid_item.h"
#include "ui/live_aid/live_aid_item_member.h"

namespace mdl {

class AsyncExec;
class ILiveAidManager;

// A notice of the live aid list: an ordered list of texts, pictures and
// edit fields with an icon, a type and a close mode. Its first Show posts it
// to the live aid manager; later changes reach its row through the changed
// signal once Show is called again. A poster either keeps the notice (and
// destroying it takes it off the list) or hands it over with LeaveOwnership,
// after which the notice deletes itself when its lifetime ends or it is
// hidden or closed. GUI thread only.
class LiveAidItem : public ILiveAidItem, private boost::noncopyable {
 public:
  // CloseByType: only a message notice can be closed; any value above
  // AlwaysClosable is never closable.
  enum CloseMode { CloseByType = 0, AlwaysClosable = 1, NeverClosable = 2 };
  enum Icon { NoIcon = 0, ExclamationIcon = 1, MissedCallIcon = 2, RedStatusIcon = 3 };
  enum Lifetime { CustomLifetime = 0, ShortLifetime = 1, LongLifetime = 2 };
  typedef LiveAidItemMember Member;

  // The application's live aid manager.
  LiveAidItem(int type, int closeMode);
  LiveAidItem(std::weak_ptr<ILiveAidManager> manager, int type, int closeMode);
  ~LiveAidItem() override;

  ILiveAidItemMember& AddMember(const std::wstring& text);
  // The first picture is also the member's text; a second one is the
  // focused picture.
  ILiveAidItemMember& AddButton(const std::wstring& image, const std::wstring& focusedImage = std::wstring());
  ILiveAidItemMember& AddEditField(const std::wstring& text);
  void ClearMembers();
  void SetIcon(int kind);
  void UpdateTimeStamp();
  // Adds a "more..." link that shows the text to the user; an empty text
  // adds nothing.
  void SetMoreInfoUrl(const std::wstring& text);
  // A detail shown for this notice: it goes when the notice goes (hidden,
  // closed, its lifetime over, destroyed), else it would tell of what is
  // no longer so.
  void TieDetail(std::function<void()> closer);

  void Show();
  void Hide();
  void RemoveFromManager();
  // Shows the notice and hands it over: it deletes itself after its
  // lifetime (delayMs for CustomLifetime, 30 s, 30 min), or at once when
  // hidden or closed. A lifetime of another value schedules nothing and
  // leaves a pending end in place. Called again on an owned notice (through
  // the pointer the caller still has until then) it restarts the lifetime.
  static void LeaveOwnership(std::unique_ptr<LiveAidItem> item, int lifetime, unsigned int delayMs = 0);

  int GetType() const override { return type_; }
  int GetIcon() const override { return icon_; }
  wxDateTime GetTimeStamp() const override { return timeStamp_; }
  std::wstring GetTimeStampText() const override;
  const Members& GetMembers() const override { return members_; }
  bool IsClosable() const override;
  void Close() override;
  ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) override;
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override;

  // The time text of a stamp seen at `now`: the time today, the weekday and
  // time within a week (or for a stamp after today), the date from 8 days on.
  static std::wstring TimeStampText(const wxDateTime& stamp, const wxDateTime& now);

  bool IsShown() const { return shown_; }
  bool IsOwned() const { return self_ != nullptr; }
  // How often Show was called; a reminder shows a notice again.
  int GetShowCount() const { return showCount_; }
  // The members' texts joined, actions in brackets: "Anna is calling. [Answer]".
  std::wstring GetText() const;
  // The first member with that text, or null.
  Member* FindMember(const std::wstring& text) const;

 private:
  ILiveAidItemMember& Append(int type, const std::wstring& text);
  void SelfDestruct();
  void ShowMoreInfo(const std::wstring& text);
  void TakeDetailsAway();

  std::weak_ptr<ILiveAidManager> manager_;
  int type_;
  int icon_ = NoIcon;
  int closeMode_;
  bool changed_ = false;
  wxDateTime timeStamp_;
  ILiveAidItemMember::ClickedSignal::Connection moreInfo_;
  bool shown_ = false;
  Members members_;
  std::unique_ptr<AsyncExec> selfDestruction_;
  // Set while the notice owns itself (handed over with LeaveOwnership).
  std::unique_ptr<LiveAidItem> self_;
  ChangedSignal changedSignal_;
  TerminatedSignal terminatedSignal_;
  int showCount_ = 0;
  std::vector<std::function<void()>> details_;
};

}  // namespace mdl
