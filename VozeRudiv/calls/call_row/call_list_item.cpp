#include "calls/call_row/call_list_item.h"

#include <wx/intl.h>

#include "engine/call/iintercom_channel.h"
#include "engine/call/ilocal_call_channel.h"

namespace gui {

namespace {

const wxColour kDarkGrey(63, 63, 61);
const wxColour kYellow(245, 202, 17);
const wxColour kGreen(93, 169, 46);
const wxColour kRed(255, 0, 0);

struct StateColours {
  wxColour background;
  wxColour text;
};

StateColours ColoursOf(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  using C = mdl::ILocalCallChannel;
  const StateColours grey{kDarkGrey, *wxWHITE};
  const StateColours held{kYellow, *wxBLACK};
  const StateColours talking{kGreen, *wxWHITE};
  if (!channel) return grey;
  switch (static_cast<int>(channel->GetState())) {
    case C::StateConnected:
    case C::StateTransferring:
      return channel->IsOnLocalHold() ? held : talking;
    case C::StateOnHold:
    case C::StateHolding:
    case C::StateResuming:
      return held;
    case C::StateDisconnecting:
    case C::StateDisconnected:
    case C::StateTerminated:
      return {kRed, *wxWHITE};
    case C::StateRemoteHold:
      // An intercom call the far end holds still has its line open to us.
      if (dynamic_cast<const mdl::IIntercomChannel*>(channel.get())) return {kGreen, *wxBLACK};
      return held;
    case C::StateBlindTransferring:
      return talking;
    default:
      // Set-up, failure, idle and any value the rows do not know.
      return grey;
  }
}

}  // namespace

CallListItem::CallListItem(ListWindow* list, int sortKey, wxWindow* parent, int orientation, wxWindowID id,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : ListItem(list, parent, orientation, id, pos, size, style, name), sortKey_(sortKey) {}

boost::shared_ptr<mdl::ILocalCallChannel> CallListItem::GetChannel() const { return {}; }

wxString CallListItem::TranslateStatusText(const wxString& stateText) {
  wxString text = stateText;
  if (stateText == "Ringing") {
    text = "Incoming...";
  } else if (stateText == "Calling") {
    text = "Outgoing...";
  } else if (stateText == "Disconnecting") {
    text = "Disconnecting...";
  } else if (stateText == "Connected") {
    text = "Ongoing";
  }
  return wxGetTranslation(text);
}

wxColour CallListItem::GetStateBackgroundColour(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  return ColoursOf(channel).background;
}

wxColour CallListItem::GetStateTextColour(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  return ColoursOf(channel).text;
}

}  // namespace gui
