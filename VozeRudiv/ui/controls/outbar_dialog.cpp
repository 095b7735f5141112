/*
 * Runs a dialog whose side bar picks one of several pages. Pages, titles and side-bar items share
 * an index, and an item's id is kFirstItemId plus that index. A choice in the bar arrives as
 * wxEVT_CHOICE and leads to SelectPage, which swaps the page and sets the headline. After the last
 * AddPage, the owner selects a page and can call FitToDisplay to size the window for all of them.
 */
#include "ui/controls/outbar_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/control_look.h"
#include "ui/controls/outbar.h"
#include "ui/controls/outbar_item.h"
#include "ui/controls/outbar_panel.h"

wxOutbarDialog::wxOutbarDialog(wxWindow* parent, wxWindowID id, const wxString& title, long style,
                               long buttonFlags)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, style, "dialog") {
  headline_ = new wxStaticText(this, wxID_ANY, "Headline", wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                               "staticText");
  headline_->SetForegroundColour(gui::ControlLook().GetStyleColour(L"outbar-headline", *wxBLACK));
  headline_->SetFont(headline_->GetFont().Bold());
  bar_ = new wxOutBar(this, wxID_ANY);

  auto* rightColumn = new wxBoxSizer(wxVERTICAL);
  rightColumn->Add(headline_, 0, wxEXPAND | wxALL, 4);
  rightColumn->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"),
                   0, wxEXPAND | wxALL, 4);
  pageArea_ = new wxBoxSizer(wxHORIZONTAL);
  // Holds room for a page while there is none, so the fit at the end of the constructor gives a
  // usable size.
  pageArea_->SetMinSize(wxSize(kMinPageWidth, kMinPageHeight));
  rightColumn->Add(pageArea_, 1, wxEXPAND | wxALL, 4);

  auto* content = new wxBoxSizer(wxHORIZONTAL);
  content->Add(bar_, 0, wxEXPAND);
  content->Add(rightColumn, 1, wxEXPAND);

  auto* buttons = new wxStdDialogButtonSizer();
  if (buttonFlags & kHelpButton) buttons->AddButton(new wxButton(this, wxID_HELP));
  if (buttonFlags & kApplyButton) buttons->AddButton(new wxButton(this, wxID_APPLY));
  auto* ok = new wxButton(this, wxID_OK);
  buttons->AddButton(ok);
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->Realize();
  ok->SetDefault();

  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(content, 1, wxEXPAND | wxALL, 8);
  main->Add(buttons, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(main);

  // Covers ids 6000 to 6015, one for each possible page. The range matters because a wxChoice
  // control on a page sends the same event type.
  Bind(wxEVT_CHOICE, &wxOutbarDialog::OnItemChoice, this, kFirstItemId, kFirstItemId + kMaxPages - 1);
  Bind(wxEVT_BUTTON, &wxOutbarDialog::OnApplyButton, this, wxID_APPLY);
  Bind(wxEVT_BUTTON, &wxOutbarDialog::OnHelpButton, this, wxID_HELP);
}

bool wxOutbarDialog::AddPage(const wxBitmap& icon, const wxString& label, wxOutbarPanel* page,
                             const wxString& headline) {
  // Checked before anything is created: a 17th page would overrun the arrays and get an id outside
  // the bound range.
  if (count_ == kMaxPages) return false;
  // The page shown goes (after a selection that is not the last one added).
  if (count_ > 0) pageArea_->Hide(pages_[current_]);
  // The bar selects the new item without sending a choice event, so SelectPage does not run and
  // the headline keeps its text.
  bar_->AddItem(new wxOutBarItem(bar_, kFirstItemId + count_, wxDefaultPosition, wxDefaultSize, icon, label));
  pages_[count_] = page;
  pageArea_->Add(page, 1, wxEXPAND);
  page->Show();
  current_ = count_;
  titles_[count_] = headline.empty() ? label : headline;
  ++count_;
  Layout();
  return true;
}

// Null for an index out of range, which Apply and Help rely on in a dialog without pages.
wxOutbarPanel* wxOutbarDialog::GetPage(int index) const {
  return index >= 0 && index < count_ ? pages_[index] : nullptr;
}

wxString wxOutbarDialog::GetHeadline() const { return headline_->GetLabelText(); }

void wxOutbarDialog::SelectPage(int index) {
  if (index < 0 || index >= count_) return;
  // Must come before current_ changes, since current_ still names the page to hide.
  pageArea_->Hide(pages_[current_]);
  current_ = index;
  // The side bar shows the page shown, whoever selected it.
  if (auto* item = dynamic_cast<wxOutBarItem*>(bar_->FindWindow(kFirstItemId + index)))
    if (item != bar_->GetSelectedItem()) bar_->SelectItem(item);
  pages_[current_]->Layout();
  pageArea_->Show(pages_[current_]);
  // SetLabelText keeps an ampersand in a title literal, and GetHeadline reads it back the same
  // way.
  headline_->SetLabelText(titles_[current_]);
  Layout();
  // What a user or a test driving the dialog waits for after a click on
  // the side bar: the pages are all built when the dialog opens.
  BLOG_DEBUG(brisol::log_channel::gui) << L"Page shown: " << titles_[current_].ToStdWstring();
}

void wxOutbarDialog::FitToDisplay() {
  // Every page asks for room for the largest one's controls, whichever is
  // shown.
  wxSize largest(0, 0);
  for (int i = 0; i < count_; ++i) {
    pages_[i]->SetMinSize(wxDefaultSize);
    wxSizer* sizer = pages_[i]->GetSizer();
    // Width and height grow separately: pages of 600 x 300 and 500 x 400 give 600 x 400.
    largest.IncTo(sizer ? sizer->CalcMin() : pages_[i]->GetBestSize());
  }
  // One minimum for all pages keeps the window from needing a new size when the page changes.
  for (int i = 0; i < count_; ++i) pages_[i]->SetMinSize(largest);
  Layout();
  Fit();
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  // The window manager's frame around it.
  const wxSize room(std::max(200, screen.width - 8), std::max(200, screen.height - 40));
  const wxSize slack(30, 30);
  // For a 1300 x 900 dialog and a room of 1272 x 984, the excess is 1300 + 30 - 1272 = 58 wide and
  // 0 high, so only the width shrinks.
  const wxSize excess(std::max(0, GetSize().x + slack.x - room.x), std::max(0, GetSize().y + slack.y - room.y));
  if (excess.x > 0 || excess.y > 0) {
    // The pages give way and scroll; the side bar, OK and Cancel stay whole.
    wxSize page = largest - excess;
    // Pages never shrink below this, even if the dialog then exceeds the room.
    page.IncTo(FromDIP(wxSize(160, 120)));
    for (int i = 0; i < count_; ++i) pages_[i]->SetMinSize(page);
    // The page area's own minimum has to drop too, or it would hold the dialog at 490 x 280 plus
    // the rest.
    pageArea_->SetMinSize(wxSize(std::min(kMinPageWidth, page.x), std::min(kMinPageHeight, page.y)));
    Layout();
    Fit();
  }
  wxSize least = GetSize() + slack;
  least.DecTo(room);
  // Clears the earlier minimum first, such as the one SetSizerAndFit set, so that it cannot hold
  // the new size up.
  SetMinSize(wxDefaultSize);
  SetSize(least);
  SetMinSize(least);
  Layout();
}

void wxOutbarDialog::SelectPageByLabel(const wxString& label) {
  // An unknown label leaves both the bar and the page as they were.
  if (!bar_->SelectItemByLabel(label)) return;
  // The bar sent no event, so the page is shown from here: item id 6003 gives index 3.
  const int index = bar_->GetSelectedItem()->GetId() - kFirstItemId;
  if (index >= 0 && index < kMaxPages) SelectPage(index);
}

void wxOutbarDialog::OnItemChoice(wxCommandEvent& event) {
  if (count_ > 0) SelectPage(event.GetId() - kFirstItemId);
}

void wxOutbarDialog::OnApplyButton(wxCommandEvent&) {
  // Apply reaches the page shown and no other.
  if (auto* page = GetPage(current_)) page->OnApply();
}

void wxOutbarDialog::OnHelpButton(wxCommandEvent&) {
  if (auto* page = GetPage(current_)) page->OnHelp();
}
