#pragma once

#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/menu_content.h"

namespace gui {

// An image button that reports clicks through a signal and, when its owner
// supplies menu entries, pops up a menu below itself instead.
class BitmapButton : public wxBitmapButtonEx {
 public:
  static constexpr int kId = 7299;

  BitmapButton(wxWindow* parent, const wxBitmap& bitmap);

  boost::signals2::connection ConnectClicked(const boost::signals2::signal<void()>::slot_type& slot);
  boost::signals2::connection ConnectGetMenuContents(
      const boost::signals2::signal<std::vector<MenuContent>()>::slot_type& slot);
  boost::signals2::connection ConnectMenuItemSelected(
      const boost::signals2::signal<void(int, const std::wstring&)>::slot_type& slot);

 private:
  void OnClicked(wxCommandEvent& event);
  void OnMenu(wxCommandEvent& event);

  boost::signals2::signal<void()> clicked_;
  boost::signals2::signal<std::vector<MenuContent>()> menuContents_;
  boost::signals2::signal<void(int, const std::wstring&)> itemSelected_;
  std::vector<MenuContent> entries_;
  bool hasMenu_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
