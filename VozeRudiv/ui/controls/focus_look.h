#pragma once

class wxBitmap;
class wxColour;
class wxDC;
class wxRect;
class wxWindow;

namespace gui {

// Where the keyboard is: the colour of the frame that marks the control
// with the focus (the theme's "listitem-focus", orange by default), the
// same for rows, image buttons, tabs and links.
wxColour GetFocusFrameColour();

// The picture with a one-pixel focus frame along its edge: the focus
// picture of an image button, so that the focused button stands out from
// its neighbours (the pictures' own focus look is too faint to see).
wxBitmap WithFocusFrame(const wxBitmap& picture);

// Strokes the focus frame just inside `area` of the window (for controls
// that draw themselves).
void DrawFocusFrame(wxWindow& window, wxDC& dc, const wxRect& area);

// Gives the toolkit's own labelled buttons ("Call", "Help Me") the same
// frame in the focus colour while the keyboard is on them: the theme's own
// focus look is a faint dotted line. For every window of the program; the
// colour is the look's when this is called (when a look is installed).
void MarkNativeButtonFocus();

}  // namespace gui
