#pragma once

#include <cstdint>
#include <vector>

#include <wx/event.h>
#include <wx/panel.h>

#include "ui/controls/defaultable_item.h"
#include "ui/controls/menu_content.h"

class wxBitmapButtonEx;

// Sent by the arrow of a drop-down button that has no entries.
class wxBitmapDropdownCommandEvent : public wxCommandEvent {
 public:
  wxBitmapDropdownCommandEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
  wxEvent* Clone() const override { return new wxBitmapDropdownCommandEvent(*this); }

 private:
  wxDECLARE_DYNAMIC_CLASS(wxBitmapDropdownCommandEvent);
};

// Sent when an entry of a drop-down button's menu is chosen; carries its tag.
class wxBitmapDropdownMenuEvent : public wxCommandEvent {
 public:
  wxBitmapDropdownMenuEvent(wxEventType type = wxEVT_NULL, int id = 0, std::int32_t tag = 0)
      : wxCommandEvent(type, id), tag_(tag) {}
  std::int32_t GetTag() const { return tag_; }
  wxEvent* Clone() const override { return new wxBitmapDropdownMenuEvent(*this); }

 private:
  std::int32_t tag_;
  wxDECLARE_DYNAMIC_CLASS(wxBitmapDropdownMenuEvent);
};

wxDECLARE_EVENT(wxEVT_BITMAP_DROPDOWN_COMMAND, wxBitmapDropdownCommandEvent);
wxDECLARE_EVENT(wxEVT_BITMAP_DROPDOWN_MENU, wxBitmapDropdownMenuEvent);

// A split button: a main image button and an arrow that pops up a menu of
// fixed entries. Sends wxEVT_BUTTON for the main part, and for the arrow
// wxEVT_BITMAP_DROPDOWN_MENU (entry chosen) or, without entries,
// wxEVT_BITMAP_DROPDOWN_COMMAND; all with the panel's id, from the panel.
class wxBitmapDropdownButton : public wxPanel, public gui::IDefaultableItem {
 public:
  wxBitmapDropdownButton(wxWindow* parent, wxWindowID id, const wxBitmap& mainBitmap, const wxBitmap& arrowBitmap,
                         const std::vector<gui::MenuContent>& entries, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0,
                         const wxValidator& validator = wxDefaultValidator, const wxString& name = "panel");

  void SetBitmapsNormal(const wxBitmap& main, const wxBitmap& arrow);
  void SetBitmapsHover(const wxBitmap& main, const wxBitmap& arrow);
  void SetBitmapsPressed(const wxBitmap& main, const wxBitmap& arrow);
  void SetBitmapsDisabled(const wxBitmap& main, const wxBitmap& arrow);
  void SetBitmapsFocus(const wxBitmap& main, const wxBitmap& arrow);
  void SetTopToolTip(const wxString& tip);
  void SetDropdownToolTip(const wxString& tip);

  bool SetBackgroundColour(const wxColour& colour) override;
  void SetIsDefault(bool isDefault) override;

  wxBitmapButtonEx* GetMainButton() const { return main_; }
  wxBitmapButtonEx* GetArrowButton() const { return arrow_; }

 private:
  void OnTopButton(wxCommandEvent& event);
  void OnDropdownButton(wxCommandEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnNavigationKey(wxNavigationKeyEvent& event);

  wxBitmapButtonEx* main_;
  wxBitmapButtonEx* arrow_;
  const std::vector<gui::MenuContent> entries_;

  wxDECLARE_EVENT_TABLE();
};
