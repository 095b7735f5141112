#pragma once

class wxChoice;

namespace gui {

// Lets the choice be narrower than its longest entry, which it then shows
// shortened ("..."): a choice of device names in a row must not widen the
// row past the narrowest window, at large text above all.
void LetChoiceShorten(wxChoice& choice);

// Widens a choice made narrower than its entries (a width set for the usual
// text) to its longest entry: at twice the text a device choice of 300
// pixels read "System default d...". It makes the choice as tall as an
// entry needs too, also where none is chosen yet. Call it once the entries
// are in.
void WidenChoiceToItsEntries(wxChoice& choice);

}  // namespace gui
