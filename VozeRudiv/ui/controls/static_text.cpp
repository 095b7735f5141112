/*
 * Draws three kinds of label on wxWidgets: a filled badge, a label that shortens itself to its
 * width, and a selectable read-only text field. In the shortening label, a new text, font or width
 * only marks cached results stale; the next size query or paint measures again, so several changes
 * between two paints cost one shortening. The const size queries of the first two labels therefore
 * write mutable members. The text field has no such delay: it measures and resizes itself as soon
 * as its label is set.
 */
#include "ui/controls/static_text.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "ui/controls/ellipsis.h"

namespace gui {

wxIMPLEMENT_DYNAMIC_CLASS(StaticText, wxControl);

wxBEGIN_EVENT_TABLE(StaticText, wxControl)
  EVT_PAINT(StaticText::OnPaint)
wxEND_EVENT_TABLE()

StaticText::StaticText(wxWindow* parent, wxWindowID id, const wxString&)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "control") {
  // Left and right margin together: the best size adds the whole 30, and OnPaint starts the text
  // at half of it, 15 at normal scale.
  margin_ = FromDIP(wxSize(30, 7));
  fill_ = GetBackgroundColour();
  SetWindowStyle(wxBORDER_NONE);
}

// The colour goes to the box alone and is not passed on to wxControl, so the text colour that
// OnPaint reads from the base class stays as it was.
bool StaticText::SetForegroundColour(const wxColour& colour) {
  fill_ = colour;
  return true;
}

wxSize StaticText::DoGetBestSize() const {
  wxClientDC dc(const_cast<StaticText*>(this));
  dc.SetFont(GetFont());
  const wxSize text = dc.GetTextExtent(GetLabel());
  const int candidate = margin_.GetWidth() + text.GetWidth();
  // The new width is compared with the last one adopted, so small steps still add up. At normal
  // scale with 80 adopted, 84 keeps 80, but a later 86 is 6 away and is taken. An empty label
  // resets to 0, which makes the next text count exactly.
  if (text.GetWidth() == 0) {
    bestWidth_ = 0;
  } else if (bestWidth_ == 0 || std::abs(candidate - bestWidth_) > FromDIP(5)) {
    bestWidth_ = candidate;
  }
  return wxSize(bestWidth_, margin_.GetHeight() + text.GetHeight());
}

void StaticText::OnPaint(wxPaintEvent&) {
  // Created before the empty check because a paint handler has to make a paint DC even when it
  // draws nothing.
  wxPaintDC dc(this);
  if (GetLabel().empty()) return;
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(fill_));
  dc.SetPen(wxPen(outline_, 1));
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxControl::GetForegroundColour());
  dc.DrawText(GetLabel(), margin_.GetWidth() / 2, 2);
}

}  // namespace gui

wxBEGIN_EVENT_TABLE(wxStaticTextEx, wxControl)
  EVT_PAINT(wxStaticTextEx::OnPaint)
  EVT_SIZE(wxStaticTextEx::OnSize)
  EVT_ERASE_BACKGROUND(wxStaticTextEx::OnEraseBackground)
  EVT_SYS_COLOUR_CHANGED(wxStaticTextEx::OnSysColourChanged)
wxEND_EVENT_TABLE()

wxStaticTextEx::wxStaticTextEx(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, name), full_(label), display_(label) {
  // wxAutoBufferedPaintDC needs this style. The toolkit then erases nothing beforehand, so OnPaint
  // must clear the whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxControl::SetLabel(label);
  wxControl::SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  SetBackgroundColour(parent->GetBackgroundColour());
}

void wxStaticTextEx::SetLabel(const wxString& label) {
  // The same text again (a pooled list row shown again) is measured and
  // shortened already.
  if (label == full_ && !displayStale_) return;
  wxControl::SetLabel(label);
  // Drops the size wxWidgets has cached; bestStale_ drops the one kept here. With only one of them
  // reset, the layout would still get the old text's size.
  InvalidateBestSize();
  displayStale_ = true;
  bestStale_ = true;
  full_ = label;
}

bool wxStaticTextEx::SetFont(const wxFont& font) {
  displayStale_ = true;
  bestStale_ = true;
  charHeight_ = -1;
  return wxControl::SetFont(font);
}

// Positions count from 0 and both ends belong to the range, so (0, 2) marks three characters.
// Order and ends past the text are left to OnPaint.
void wxStaticTextEx::SetHighlight(bool enable, int first, int last, bool clear) {
  if (!enable) {
    highlight_ = false;
    ranges_.clear();
    return;
  }
  highlight_ = true;
  if (clear) ranges_.clear();
  ranges_.emplace_back(first, last);
}

wxSize wxStaticTextEx::DoGetBestSize() const {
  if (bestStale_) {
    bestStale_ = false;
    wxFont font = GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (highlight_) font = font.Bold();
    wxClientDC dc(const_cast<wxStaticTextEx*>(this));
    dc.SetFont(font);
    // Measures the full text, not the shortened one; otherwise a label once squeezed would ask
    // only for its short width and never grow back.
    const wxSize text = dc.GetMultiLineTextExtent(full_);
    int width = text.GetWidth() + 2;
    if (GetMaxWidth() > 0) width = std::min(width, GetMaxWidth());
    best_ = wxSize(width, text.GetHeight() + 2);
  }
  return best_;
}

void wxStaticTextEx::OnSize(wxSizeEvent& event) {
  // Shortening depends on the width alone. A new height still needs the repaint below, as the text
  // is centred vertically.
  if (event.GetSize().GetWidth() != last_.GetWidth()) {
    displayStale_ = true;
    bestStale_ = true;
  }
  last_ = event.GetSize();
  Refresh(true);
}

// The DC must already have the label's font selected, since the candidates are measured with it.
void wxStaticTextEx::UpdateDisplayLabel(wxDC& dc) {
  if (!displayStale_) return;
  // Cleared before either way out, so a width that fits nothing is not tried again at each paint.
  displayStale_ = false;
  const auto shortened = gui::ShortenToWidth(full_.ToStdWstring(), GetSize().GetWidth(),
                                             [&dc](const std::wstring& t) { return dc.GetTextExtent(t).GetWidth(); });
  if (!shortened) {
    display_ = full_;  // too narrow for anything: clipped, tooltip kept
    return;
  }
  display_ = shortened->text;
  SetToolTip(shortened->shortened ? full_ : wxString());
}

void wxStaticTextEx::OnSysColourChanged(wxSysColourChangedEvent& event) {
  // An invalid colour means "not cached"; TextColour then asks the theme again.
  themed_ = wxColour();
  event.Skip();
}

wxColour wxStaticTextEx::TextColour() const {
  // A colour set on the control bypasses the cache, so changing it takes effect at the next paint.
  if (UseForegroundColour() || m_foregroundColour.IsOk()) return GetForegroundColour();
  // The theme's colour, which GTK looks up anew on every ask (a paint of
  // every label in view was a good part of a list's scroll step): kept
  // until the system's colours change.
  if (!themed_.IsOk()) themed_ = GetForegroundColour();
  return themed_;
}

void wxStaticTextEx::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxFont font = GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  dc.SetFont(font);
  // The font's height asks the toolkit each time: kept until a new font.
  if (charHeight_ < 0) charHeight_ = dc.GetCharHeight();
  // A client height of 21 and a font height of 15 give 10 - 7 = 3.
  const int y = GetClientSize().GetHeight() / 2 - charHeight_ / 2;
  UpdateDisplayLabel(dc);
  const wxColour background = GetParent()->GetBackgroundColour();
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.SetBackground(wxBrush(background));
  dc.SetTextBackground(background);
  dc.SetTextForeground(TextColour());
  dc.Clear();
  if (!highlight_ || ranges_.empty()) {
    dc.DrawText(display_, 0, y);
    return;
  }
  // Sorts a copy, so GetHighlightRanges keeps the order in which ranges were added.
  auto ranges = ranges_;
  std::sort(ranges.begin(), ranges.end());
  const int n = static_cast<int>(display_.length());
  int x = 0;
  // Draws characters a to b, both included, and moves x past them. A range starting at 0 asks for
  // an empty run (0, -1) first, which the check skips.
  auto run = [&](int a, int b, bool marked) {
    if (b < a) return;
    const wxString part = display_.Mid(a, b - a + 1);
    if (marked) {
      dc.SetTextBackground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    }
    dc.DrawText(part, x, y);
    x += dc.GetMultiLineTextExtent(part).GetWidth();
    if (marked) {
      dc.SetTextBackground(background);
      dc.SetTextForeground(TextColour());
    }
  };
  // p is the first character not yet drawn. For "abcdefgh" with range (2, 3): "ab" plain, "cd"
  // marked, p becomes 4, then "efgh" plain.
  int p = 0;
  for (auto [first, last] : ranges) {
    if (p > n) break;
    last = std::min(last, n);
    // A range wholly past the shortened text: the rest is drawn plain, and p = n + 1 keeps the
    // final run from drawing it twice.
    if (first > n) {
      run(p, n, false);
      p = n + 1;
      break;
    }
    run(p, first - 1, false);
    run(first, last, true);
    p = last + 1;
  }
  if (p <= n) run(p, n, false);
}

wxStaticTextEx2::wxStaticTextEx2(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style | wxTE_READONLY | wxBORDER_NONE, wxDefaultValidator, name) {
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  SetBackgroundColour(parent->GetBackgroundColour());
  UpdateBestSize();
  SetSize(best_);
}

// DoGetBestSize just returns best_, so this has to run after each change of the text.
void wxStaticTextEx2::UpdateBestSize() {
  wxClientDC dc(this);
  dc.SetFont(GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const wxSize text = dc.GetMultiLineTextExtent(GetValue());
  best_ = wxSize(text.GetWidth() + 2, text.GetHeight() + 2);
  InvalidateBestSize();
}

void wxStaticTextEx2::SetLabel(const wxString& label) {
  ChangeValue(label);  // no text-changed event
  UpdateBestSize();
  SetSize(best_);
  Update();
}
