/*
 * Draws a short text in one of two looks and keeps a pointer selection over its first line. Two
 * signals flip ownColours_, which OnPaint reads to choose between the control's own colours and
 * the pill colours. Presses and drags turn x positions into character boundaries; the selection
 * fields hold these for painting and copying. The size follows the text through ComputeBestSize,
 * which needs the text and the font set before it runs. The derived control adds a context menu
 * whose Copy and Select All end in the same selection methods.
 */
#include "ui/controls/paired_text_ctrl.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "ui/controls/control_look.h"

namespace {

wxColour HoverColour() {
  return gui::ControlLook().GetStyleColour(L"paired-text-hover-bg", wxColour(227, 227, 227, 255));
}

}  // namespace

wxPairedTextCtrlBase::wxPairedTextCtrlBase(wxWindow* parent, wxWindowID id, const wxString& value,
                                           const wxPoint& position, const wxSize& size, long style,
                                           const wxString& name)
    : wxControl(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, name), text_(value) {
  // On a parent of the theme's own colour the theme paints the background
  // (the toolkit's idea of that colour is not quite the theme's).
  themedParent_ = !parent->UseBgCol();
  // With this style the toolkit erases nothing, so OnPaint has to fill the whole area with the
  // parent's colour first.
  if (!themedParent_) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
  }
  wxControl::SetLabel(value);
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  if (!themedParent_) {
    SetBackgroundColour(parent->GetBackgroundColour());
  }
  pillFill_ = GetBackgroundColour();
  pillText_ = GetForegroundColour();
  ComputeBestSize();
  // The text's size replaces the size passed in.
  SetSize(bestSize_);
  // The two signals switch looks; with own colours off, OnPaint uses pillFill_ and pillText_ and
  // hides the selection.
  highlightConnection_ = highlightSignal.connect([this] {
    ownColours_ = false;
    Refresh();
  });
  normalConnection_ = normalSignal.connect([this] {
    ownColours_ = true;
    Refresh();
  });
  Bind(wxEVT_PAINT, &wxPairedTextCtrlBase::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &wxPairedTextCtrlBase::OnLeftDown, this);
  Bind(wxEVT_MOTION, &wxPairedTextCtrlBase::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &wxPairedTextCtrlBase::OnLeftUp, this);
  // No capture is taken here, so moving the pointer after the double click leaves the full
  // selection as it is: OnMotion needs the capture.
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    SelectAll();
    event.Skip();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxPairedTextCtrlBase::OnCaptureLost, this);
  pillFill_ = HoverColour();
  squaredEnd_ = kLeftSquared;
}

// A window must not be destroyed while it holds the mouse capture, as it would if it went away in
// the middle of a drag.
wxPairedTextCtrlBase::~wxPairedTextCtrlBase() {
  if (HasCapture()) {
    ReleaseMouse();
  }
}

// The selection is reset because its offsets count characters of the old text and could lie past
// the end of the new one. The cached best size is dropped so that a sizer asks again, but the
// parent is not laid out here: a caller whose other controls must move does that itself.
void wxPairedTextCtrlBase::SetLabel(const wxString& text) {
  text_ = text;
  wxControl::SetLabel(text);
  selectionAnchor_ = selectionFrom_ = selectionTo_ = 0;
  ComputeBestSize();
  SetSize(bestSize_);
  InvalidateBestSize();
  Refresh();
  Update();
}

void wxPairedTextCtrlBase::SetPillColours(const wxColour& fill, const wxColour& text) {
  pillFill_ = fill;
  pillText_ = text;
  Refresh();
}

// The squared end also decides the alignment: kRightSquared moves the text to the right edge, for
// painting and for hit testing alike.
void wxPairedTextCtrlBase::SetSquaredEnd(SquaredEnd end) {
  squaredEnd_ = end;
  Refresh();
}

// A text without a line break comes back whole. Painting and selection use this line, while the
// control's size counts all lines.
wxString wxPairedTextCtrlBase::FirstLine() const { return text_.BeforeFirst('\n'); }

void wxPairedTextCtrlBase::ComputeBestSize() {
  wxClientDC dc(this);
  dc.SetFont(GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  wxCoord width = 0;
  wxCoord height = 0;
  dc.GetMultiLineTextExtent(text_, &width, &height);
  // A text that measures no height still gets a line's height, so the control does not collapse.
  if (height == 0) {
    height = dc.GetCharHeight();
  }
  // The 2 matches the pill's height in OnPaint: a line of 80 by 16 pixels gives a control of 90 by
  // 18, and a pill 18 high.
  bestSize_ = wxSize(width + 10, height + 2);
}

// Relies on selectionFrom_ <= selectionTo_, which the methods that set them keep; equal offsets
// give an empty string.
wxString wxPairedTextCtrlBase::GetSelectedText() const {
  return FirstLine().Mid(static_cast<size_t>(selectionFrom_), static_cast<size_t>(selectionTo_ - selectionFrom_));
}

void wxPairedTextCtrlBase::SelectAll() {
  selectionAnchor_ = selectionFrom_ = 0;
  selectionTo_ = static_cast<long>(FirstLine().length());
  Refresh();
}

void wxPairedTextCtrlBase::CopySelection() const {
  const wxString selected = GetSelectedText();
  // Nothing selected leaves the clipboard's present content alone.
  if (selected.empty()) {
    return;
  }
  // The locker opens the clipboard and closes it on leaving the scope; if it can't be opened,
  // nothing is copied. The clipboard takes ownership of the data object.
  wxClipboardLocker locker;
  if (!!locker) {
    wxTheClipboard->SetData(new wxTextDataObject(selected));
  }
}

// Where the first line starts. It must agree with the x that OnPaint computes, or a press would
// select other characters than those under the pointer. Right-aligned, a line of 80 pixels in a
// width of 90 starts at 10.
int wxPairedTextCtrlBase::TextLeft(int width) const {
  if (squaredEnd_ != kRightSquared) {
    return 0;
  }
  wxClientDC dc(const_cast<wxPairedTextCtrlBase*>(this));
  dc.SetFont(GetFont());
  return width - dc.GetTextExtent(FirstLine()).x;
}

long wxPairedTextCtrlBase::BoundaryAt(int x) const {
  const wxString line = FirstLine();
  wxClientDC dc(const_cast<wxPairedTextCtrlBase*>(this));
  dc.SetFont(GetFont());
  wxArrayInt ends;
  // ends[i] is the width of the line up to and including character i, so character i spans from
  // the previous end to ends[i].
  dc.GetPartialTextExtents(line, ends);
  const int offset = x - TextLeft(GetClientSize().x);
  long boundary = 0;
  int previous = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    // The middle of a character divides its two boundaries. With ends 8, 16, 24 an offset of 11 is
    // below the middle 12 of the second character and gives 1; 13 gives 2. Offsets left of the
    // text give 0, those past it the line's length, so a captured drag outside the control stays
    // in range.
    if (offset < (previous + ends[i]) / 2) {
      return boundary;
    }
    previous = ends[i];
    boundary = static_cast<long>(i + 1);
  }
  return boundary;
}

void wxPairedTextCtrlBase::OnLeftDown(wxMouseEvent& event) {
  // All three offsets meet at the press: the old selection is gone, and the anchor stays put for
  // the drag.
  selectionAnchor_ = selectionFrom_ = selectionTo_ = BoundaryAt(event.GetX());
  if (!HasCapture()) {
    CaptureMouse();
  }
  Refresh();
  event.Skip();
}

void wxPairedTextCtrlBase::OnMotion(wxMouseEvent& event) {
  if (HasCapture() && event.LeftIsDown()) {
    const long at = BoundaryAt(event.GetX());
    // The drag may go either way from the anchor: pressed at 5 and dragged to 2, the range is 2 to
    // 5.
    selectionFrom_ = std::min(selectionAnchor_, at);
    selectionTo_ = std::max(selectionAnchor_, at);
    Refresh();
  }
  event.Skip();
}

void wxPairedTextCtrlBase::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) {
    ReleaseMouse();
  }
  event.Skip();
}

// The toolkit requires a window that captures the mouse to handle this event. The selection made
// so far stays, and OnMotion stops by itself once HasCapture is false.
void wxPairedTextCtrlBase::OnCaptureLost(wxMouseCaptureLostEvent&) {}

void wxPairedTextCtrlBase::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  const wxSize size = dc.GetSize();
  const wxString line = FirstLine();
  const wxSize extent = dc.GetTextExtent(line);
  if (!themedParent_) {
    const wxColour parentBackground = GetParent()->GetBackgroundColour();
    dc.SetPen(wxPen(parentBackground));
    dc.SetBrush(wxBrush(parentBackground));
    dc.DrawRectangle(0, 0, size.x, size.y);
  }
  // Own colours on a themed parent draw no pill, so the theme's background shows behind the text.
  if (!ownColours_ || !themedParent_) {
    const wxColour pill = ownColours_ ? GetBackgroundColour() : pillFill_;
    const int pillHeight = extent.y + 2;
    const int radius = pillHeight / 2;
    dc.SetPen(wxPen(pill, 1));
    dc.SetBrush(wxBrush(pill));
    dc.DrawRoundedRectangle(0, 0, size.x, pillHeight, radius);
    // A plain rectangle covers the rounding at one end. For a width of 90 and a radius of 9, the
    // right-squared one runs from 9 to 90 and leaves the left end round.
    if (squaredEnd_ == kRightSquared) {
      dc.DrawRectangle(radius, 0, size.x - radius, pillHeight);
    } else if (squaredEnd_ == kLeftSquared) {
      dc.DrawRectangle(0, 0, size.x - radius, pillHeight);
    }
  }

  const int x = squaredEnd_ == kRightSquared ? size.x - extent.x : 0;
  dc.SetTextForeground(ownColours_ ? GetForegroundColour() : pillText_);
  dc.DrawText(line, x, 0);
  // The selection shows only in the control's own colours, as a native
  // field shows it.
  if (ownColours_ && selectionTo_ > selectionFrom_) {
    // The selected part is drawn a second time over the finished line, so this has to come after
    // the whole text.
    const wxString before = line.Left(static_cast<size_t>(selectionFrom_));
    const wxString selected = GetSelectedText();
    const int left = x + dc.GetTextExtent(before).x;
    const wxSize selectedExtent = dc.GetTextExtent(selected);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetPen(wxPen(highlight));
    dc.SetBrush(wxBrush(highlight));
    dc.DrawRectangle(left, 0, selectedExtent.x, selectedExtent.y);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    dc.DrawText(selected, left, 0);
  }
}

wxPairedTextCtrl::wxPairedTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position,
                                   const wxSize& size, long style, const wxString& name)
    : wxPairedTextCtrlBase(parent, id, value, position, size, style, name) {
  SetPillColours(HoverColour(), GetForegroundColour());
  SetSquaredEnd(kLeftSquared);
  Bind(wxEVT_RIGHT_DOWN, &wxPairedTextCtrl::OnRightDown, this);
  Bind(wxEVT_MENU, &wxPairedTextCtrl::OnMenu, this);
  // One range of ids covers the menu's standard commands, from Undo to Select All.
  Bind(wxEVT_UPDATE_UI, &wxPairedTextCtrl::OnUpdateMenu, this, wxID_UNDO, wxID_SELECTALL);
}

// Defined here, where wxMenu is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete the menu.
wxPairedTextCtrl::~wxPairedTextCtrl() = default;

wxMenu& wxPairedTextCtrl::GetContextMenu() {
  if (!menu_) {
    menu_ = std::make_unique<wxMenu>();
    menu_->Append(wxID_UNDO, _("&Undo"), wxEmptyString);
    menu_->Append(wxID_REDO, _("&Redo"), wxEmptyString);
    menu_->AppendSeparator();
    menu_->Append(wxID_CUT, _("Cu&t"), wxEmptyString);
    menu_->Append(wxID_COPY, _("&Copy"), wxEmptyString);
    menu_->Append(wxID_PASTE, _("&Paste"), wxEmptyString);
    menu_->Append(wxID_CLEAR, _("&Delete"), wxEmptyString);
    menu_->AppendSeparator();
    menu_->Append(wxID_SELECTALL, _("Select &All"), wxEmptyString);
  }
  // Sends an update event for the items to this control, where OnUpdateMenu enables or disables
  // them by the present text and selection. The menu stays owned by the control.
  menu_->UpdateUI(this);
  return *menu_;
}

void wxPairedTextCtrl::OnRightDown(wxMouseEvent& event) { PopupMenu(&GetContextMenu(), event.GetPosition()); }

void wxPairedTextCtrl::OnMenu(wxCommandEvent& event) {
  switch (event.GetId()) {
    case wxID_COPY: CopySelection(); break;
    case wxID_SELECTALL: SelectAll(); break;
    default: event.Skip(); break;
  }
}

void wxPairedTextCtrl::OnUpdateMenu(wxUpdateUIEvent& event) {
  // Read-only: nothing to undo, cut, paste or delete.
  switch (event.GetId()) {
    case wxID_COPY: event.Enable(!GetSelectedText().empty()); break;
    case wxID_SELECTALL: event.Enable(!FirstLine().empty()); break;
    default: event.Enable(false); break;
  }
}
