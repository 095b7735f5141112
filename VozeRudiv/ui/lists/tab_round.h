#pragma once

#include <wx/eventfilter.h>

class wxWindow;

namespace gui {

// The keyboard's round through a window's controls, as they are when the
// key is pressed. GTK keeps each container's focus chain as it was made
// last, of the children that took the keyboard then (the toolkit makes it
// anew only when children come, go or move): a list given its first row, a
// tab page whose list filled later, or a button enabled since stays out of
// the Tab round, and one that ceased to take the keyboard stays in it. So
// the row of a call just placed from the dial field could not be reached
// with Tab at all when the chains had been made a moment too early.
//
// While a TabRound lives, every Tab and Shift+Tab first has the focus
// chains of the window it was pressed in made anew from the windows that
// take the keyboard now, and every window the keyboard moves to is logged
// ("Keyboard focus on " and the window's name), so that what each key did
// can be read from the log. One for the program's life; it must go before
// the toolkit does.
class TabRound : public wxEventFilter {
 public:
  TabRound();
  ~TabRound() override;
  TabRound(const TabRound&) = delete;
  TabRound& operator=(const TabRound&) = delete;

  int FilterEvent(wxEvent& event) override;
};

// Makes the focus chain of `window` and of every window inside it anew, as
// the toolkit does (its children in tab order that take the keyboard now);
// other top-level windows are left alone.
void RenewFocusChains(wxWindow& window);

}  // namespace gui
