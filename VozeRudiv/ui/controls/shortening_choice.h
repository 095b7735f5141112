#pragma once

class wxChoice;

namespace gui {

// Lets the choice be narrower than its longest entry, which it then shows
// shortened ("..."): a choice of device names in a row must not widen the
// row past the narrowest window, at large text above all.
void LetChoiceShorten(wxChoice& choice);

}  // namespace gui
