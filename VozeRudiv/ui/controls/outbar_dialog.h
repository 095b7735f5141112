#pragma once

#include <array>

#include <wx/dialog.h>

class wxBoxSizer;
class wxOutBar;
class wxOutbarPanel;
class wxStaticText;

// A dialog of pages: a side bar of page buttons on the left, the page shown
// under its bold headline on the right, OK and Cancel (and on request Apply
// and Help) below. A derived dialog adds the pages and selects the first one
// shown; the pages are child windows of the dialog.
class wxOutbarDialog : public wxDialog {
 public:
  static constexpr int kMaxPages = 16;
  static constexpr int kFirstItemId = 6000;
  static constexpr long kApplyButton = 0x1;
  static constexpr long kHelpButton = 0x2;
  // The page area is never smaller.
  static constexpr int kMinPageWidth = 490;
  static constexpr int kMinPageHeight = 280;

  wxOutbarDialog(wxWindow* parent, wxWindowID id, const wxString& title, long style, long buttonFlags = 0);

  // Appends a page with its side-bar item (id 6000 + index) and shows it;
  // the headline is the label when none is given. False, and nothing
  // added, once 16 pages exist.
  bool AddPage(const wxBitmap& icon, const wxString& label, wxOutbarPanel* page,
               const wxString& headline = wxString());
  void SelectPage(int index);
  // Fits the largest page whole, a little larger where the screen allows,
  // but never larger than the screen's work area (twice the usual text made
  // Options 1 325 pixels wide, its OK off the screen): there the pages give
  // way and scroll, and the side bar, OK and Cancel stay on screen. The
  // smallest size the user may give it is that too.
  void FitToDisplay();
  void SelectPageByLabel(const wxString& label);

  int GetPageCount() const { return count_; }
  int GetCurrentPage() const { return current_; }
  wxOutbarPanel* GetPage(int index) const;
  wxString GetHeadline() const;
  wxOutBar* GetOutBar() const { return bar_; }

 private:
  void OnItemChoice(wxCommandEvent& event);
  void OnApplyButton(wxCommandEvent& event);
  void OnHelpButton(wxCommandEvent& event);

  wxStaticText* headline_;
  wxBoxSizer* pageArea_;
  wxOutBar* bar_;
  std::array<wxOutbarPanel*, kMaxPages> pages_{};
  std::array<wxString, kMaxPages> titles_;
  int count_ = 0;
  int current_ = 0;
};
