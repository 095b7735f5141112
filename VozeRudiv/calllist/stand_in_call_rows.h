#pragma once
// Stand-ins for the call rows that other parts of the program provide: the
// row base with its group key, the heading row and the local call row.

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "frame/command_ids.h"
#include "lists/list_item.h"

class wxStaticText;

namespace gui {

class ICallListHost;

class CallListItem : public ListItem {
 public:
  CallListItem(ListWindow* list, int sortKey, wxWindow* parent, int orientation, wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = "CallListItem");
  int GetSortKey() const { return sortKey_; }
  virtual boost::shared_ptr<mdl::ILocalCallChannel> GetChannel() const { return {}; }
  bool UseZebraBackground() const { return false; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  int sortKey_;
};

class CallListHeadingItem : public CallListItem {
 public:
  CallListHeadingItem(ListWindow* list, wxWindow* parent, int sortKey, const wxString& text, wxWindowID id = wxID_ANY,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxTAB_TRAVERSAL, const wxString& name = "CallListHeadingItem");
  bool AcceptsFocus() const override { return false; }
  bool IsSelectable() const override { return false; }
  wxString GetText() const { return text_; }

 private:
  wxString text_;
};

class LocalCallListItem : public CallListItem {
 public:
  LocalCallListItem(ListWindow* list, wxWindow* parent, const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                    bool monitored, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = "LocalCallListItem");
  boost::shared_ptr<mdl::ILocalCallChannel> GetChannel() const override { return channel_; }
  void HandleMenuCallHandling(int) {}

 private:
  void ShowState();

  boost::shared_ptr<mdl::ILocalCallChannel> channel_;
  wxStaticText* status_;
  mdl::ILocalCallChannel::ChannelSignal::Connection stateChanged_;
};

class LocalConfCallListItem : public CallListItem {
 public:
  LocalConfCallListItem(ListWindow* list, wxWindow* parent,
                        boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference, wxWindowID id = 0,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL, const wxString& name = "LocalConfCallListItem");

 private:
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference_;
  mdl::adhocconf::IAdHocConfChannel::ConfSignal::Connection terminated_;
};

}  // namespace gui
