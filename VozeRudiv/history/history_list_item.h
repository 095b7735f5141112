#pragma once

#include <string>

#include <wx/font.h>

#include "ui/lists/list_item.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxSizerItem;
class wxStaticBitmap;
class wxStaticText;
class wxStaticTextEx2;

namespace mdl {
class ILocalCallChannel;
}

namespace gui {

class HistoryListWindow;
struct EventLogRow;

// The window of an event log row in view, bound to one call at a time: the
// call's direction, the party's name with its number, the date and time
// (with the duration of answered calls), a dial button, and "Transfer to
// here" while a call waits for a transfer target. A double click on the
// time dials; a call row dragged onto it is transferred there.
class HistoryListItem : public ListItem {
 public:
  static constexpr int kDialId = 7099;
  static constexpr int kTransferId = 7299;

  explicit HistoryListItem(HistoryListWindow& list);

  void ShowRow(EventLogRow* row);
  EventLogRow* GetRow() const { return row_; }

  void Dial();
  void TransferToHere();
  // The drop of a dragged call, by its id: transferred blind to the party.
  bool TransferDroppedCall(const std::wstring& callId);
  bool CanTakeCall() const;

  wxStaticTextEx2* GetNameText() const { return name_; }
  wxStaticText* GetTimeText() const { return time_; }
  wxStaticBitmap* GetTypeBitmap() const { return type_; }
  wxBitmapButtonEx* GetDialButton() const { return dial_; }
  wxBitmapButtonEx* GetTransferButton() const { return transfer_; }
  // The picture the direction shows; empty for an unknown type.
  const std::wstring& GetTypeIconName() const { return typeIcon_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  class DropTarget;

  HistoryListWindow& list_;
  EventLogRow* row_ = nullptr;
  wxBoxSizer* main_;
  wxStaticBitmap* type_;
  wxStaticTextEx2* name_;
  wxStaticText* time_;
  wxBitmapButtonEx* dial_;
  wxBitmapButtonEx* transfer_;
  wxSizerItem* buttonSpacer_;
  wxFont normalFont_;
  std::wstring typeIcon_;
};

}  // namespace gui
