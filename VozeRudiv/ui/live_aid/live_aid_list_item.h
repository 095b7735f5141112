#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/datetime.h>

#include "brisolutils/signal.h"
#include "ui/lists/list_item.h"

class wxBoxSizer;
class wxStaticText;

namespace mdl {
class ILiveAidItem;
class ILiveAidItemMember;
}

namespace gui {

// The row of one live aid notice: its picture, the time of a message
// notice, its members as texts, links, pictures, picture buttons or an edit
// field, and a close button when the notice may be closed. It rebuilds the
// line on every change of the notice that changes what it shows, and leaves
// its list when the notice ends; it never deletes the notice. GUI thread
// only.
class LiveAidListItem : public ListItem {
 public:
  LiveAidListItem(ListWindow* owner, wxWindow* parent, mdl::ILiveAidItem* item, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxTAB_TRAVERSAL, const wxString& name = "LiveAidListItem");
  ~LiveAidListItem() override;

  wxColour GetSeparatorColour() const override;
  bool IsSelectable() const override { return false; }
  bool IsExpandable() const override { return false; }
  int GetItemType() const { return itemType_; }
  wxDateTime GetTimeStamp() const;
  mdl::ILiveAidItem* GetItem() const { return item_; }
  // The row's line as a user reads it from its controls: texts and link
  // labels joined, links and pictures in brackets ("Anna on hold[Resume]").
  std::wstring GetShownText() const;
  bool HasCloseButton() const { return close_ != nullptr; }
  bool HasIconPicture() const { return icon_ != nullptr; }
  bool ShowsTime() const { return time_ != nullptr; }
  wxWindow* GetCloseButton() const { return close_; }
  // The link with that label, or null.
  wxWindow* FindLink(const std::wstring& label) const;
  // Logs where on the screen each link of the row is, so that the
  // program's own tests can click an action by its label.
  void LogActionSpots() const;
  // Wraps the row's texts, the widest first, until the row is no wider
  // than `width` (what its list shows of it), so that its close button and
  // links stay on the screen; kept for the row's rebuilds.
  void FitToWidth(int width);
  // The height of a row of one line in `window`'s font: 23 pixels at 96
  // DPI, more when the desktop's text is larger, so that a line's text is
  // never cut.
  static int LineHeight(const wxWindow& window);

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  void OnChanged();
  void OnTerminated();
  // Everything the row's controls were built from.
  std::wstring Look() const;

  int itemType_;
  mdl::ILiveAidItem* item_;
  wxBoxSizer* content_ = nullptr;
  wxWindow* icon_ = nullptr;
  wxWindow* time_ = nullptr;
  wxWindow* close_ = nullptr;
  // The pictures of members by their resource names.
  std::map<wxWindow*, std::wstring> pictures_;
  // The row's texts with what each says unwrapped.
  std::vector<std::pair<wxStaticText*, std::wstring>> labels_;
  // The notice's words, as a screen reader reads them.
  std::wstring spoken_;
  // What the row was built from, and how each control that acts is given
  // to the member at its place again.
  std::wstring look_;
  std::vector<std::pair<std::size_t, std::function<void(mdl::ILiveAidItemMember&)>>> attached_;
  int width_ = 0;
  Signal<void()>::Connection changed_;
  Signal<void()>::Connection terminated_;
};

}  // namespace gui
