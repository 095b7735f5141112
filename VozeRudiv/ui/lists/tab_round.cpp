#include "ui/lists/tab_round.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

void RenewFocusChains(wxWindow& window) {
  // wxWidgets makes a container's chain in its idle time after children
  // came, went or moved (wxWindowGTK::RealizeTabOrder): the same chain,
  // made now.
  if (window.m_wxwindow != nullptr && GTK_IS_CONTAINER(window.m_wxwindow) && !window.GetChildren().empty()) {
    GList* chain = nullptr;
    for (wxWindow* child : window.GetChildren()) {
      if (!child->IsTopLevel() && child->m_widget != nullptr && child->AcceptsFocusFromKeyboard()) {
        chain = g_list_prepend(chain, child->m_widget);
      }
    }
    chain = g_list_reverse(chain);
    // Deprecated in GTK 3 for GTK 4's own focus handling; what the toolkit
    // itself calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    gtk_container_set_focus_chain(GTK_CONTAINER(window.m_wxwindow), chain);
#pragma GCC diagnostic pop
    g_list_free(chain);
  }
  for (wxWindow* child : window.GetChildren()) {
    if (!child->IsTopLevel()) RenewFocusChains(*child);
  }
}

TabRound::TabRound() { wxEvtHandler::AddFilter(this); }

TabRound::~TabRound() { wxEvtHandler::RemoveFilter(this); }

int TabRound::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_TAB) {
    // The hook comes before GTK moves the focus by its chains.
    if (wxWindow* top = wxGetTopLevelParent(dynamic_cast<wxWindow*>(event.GetEventObject()))) RenewFocusChains(*top);
  } else if (type == wxEVT_SET_FOCUS) {
    if (const auto* window = dynamic_cast<wxWindow*>(event.GetEventObject())) {
      BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Keyboard focus on " << window->GetName().ToStdWstring();
    }
  }
  return Event_Skip;
}

}  // namespace gui
