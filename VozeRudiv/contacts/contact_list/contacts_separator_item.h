#pragma once

#include <functional>
#include <string>

#include "ui/lists/list_item.h"

class wxStaticText;
class wxStaticBitmapEx;
class wxPanel;

namespace gui {

class wxThrobberControl;
class VirtualListWindow;

// The heading above a group of the contact list: its caption, a small busy
// indicator while the group's search is late, and a message panel while the
// group is empty ("No favourites", that nothing matched the search, or that
// the search failed). A search leaves the panel and the SMS button as they
// were. It takes no focus and no hover colour.
class ContactsSeparatorItem : public ListItem {
 public:
  explicit ContactsSeparatorItem(VirtualListWindow& list);

  // `smsToGroup` empty: no SMS button.
  void ShowHeading(const std::wstring& caption, const std::wstring& message, bool searching,
                   std::function<void()> smsToGroup = {});

  bool AcceptsFocus() const override { return false; }
  bool UsesHoverHighlight() const override { return false; }
  bool IsSelectable() const override { return false; }
  bool IsExpandable() const override { return false; }

  wxString GetCaption() const;
  wxString GetMessage() const;
  // Whether the busy indicator shows.
  bool IsSearching() const;
  wxStaticBitmapEx* GetSmsButton() const { return sms_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  wxStaticText* caption_;
  wxThrobberControl* searching_;
  wxPanel* panel_;
  wxStaticText* message_;
  wxStaticBitmapEx* sms_;
  std::function<void()> smsToGroup_;
};

}  // namespace gui
