#pragma once

#include <boost/shared_ptr.hpp>
#include <wx/colour.h>
#include <wx/string.h>

#include "ui/lists/list_item.h"

namespace mdl {
class ILocalCallChannel;
}

namespace gui {

// The base of every row of the call list: the group key the list orders its
// rows by, the row's call (none for headings, conference and remote rows),
// and the look all call rows share (their own background, never the list's
// stripes). The status texts and colours of a call state live here too, for
// the rows and for the active call panel.
class CallListItem : public ListItem {
 public:
  CallListItem(ListWindow* list, int sortKey, wxWindow* parent, int orientation, wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = "calllistitem");

  int GetSortKey() const { return sortKey_; }
  // Empty but for the local and monitored call rows.
  virtual boost::shared_ptr<mdl::ILocalCallChannel> GetChannel() const;

  bool UsesZebraBackground() const override { return false; }

  // The word the rows show for a call state's text ("Ringing" is
  // "Incoming...", "Connected" is "Ongoing"), translated.
  static wxString TranslateStatusText(const wxString& stateText);
  // The fill and the text colour of the status text of the call's state.
  static wxColour GetStateBackgroundColour(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);
  static wxColour GetStateTextColour(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);

 private:
  const int sortKey_;
};

}  // namespace gui
