#pragma once

#include <boost/shared_ptr.hpp>

#include "ui/lists/list_item.h"

class wxStaticBitmap;
class wxStaticText;

namespace mdl::callrouting {
class IOutboundCallRoutingEntry;
}

namespace gui {

// The base of the caller-id dialog's rows.
class CallerIdItemBase : public ListItem {
 public:
  using ListItem::ListItem;
  virtual bool IsCallerIdItem() const = 0;
  virtual std::wstring GetCallerIdLabel() const = 0;
};

// One outbound line: a check mark on the line in use (a blank of the same
// size on the others, so the labels line up) and its label. A click anywhere
// on it, its texts and pictures included, selects it.
class CallerIdListItem : public CallerIdItemBase {
 public:
  CallerIdListItem(ListWindow* list, boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry,
                   wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                   const wxString& name = "CallerIdListItem");

  bool IsCallerIdItem() const override { return true; }
  std::wstring GetCallerIdLabel() const override { return std::wstring(); }
  boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> GetEntry() const { return entry_; }

  wxStaticText* GetLabelControl() const { return label_; }
  wxStaticBitmap* GetStateImage() const { return stateImage_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  void CreateLayout();
  void Update();

  boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry_;
  wxStaticBitmap* stateImage_ = nullptr;
  wxStaticBitmap* rightImage_ = nullptr;
  wxStaticText* label_ = nullptr;
};

}  // namespace gui
