#pragma once

#include <functional>
#include <string>

#include <boost/signals2/signal.hpp>
#include <wx/panel.h>

class wxButton;
class wxTextCtrl;

namespace gui {

// The dial field of the standard views: a text field and a "Call" button.
// Return or the button raise the dial signal with the text; the Down key in
// the field raises the down-arrow signal. Joins no sizer by itself.
class DialField : public wxPanel {
 public:
  explicit DialField(wxWindow* parent);

  std::wstring GetText() const;
  void SetText(const std::wstring& text);
  void ClearText();
  // Whether the field may take the keyboard focus when a call list hands it on.
  void EnableFocusFromCalls(bool enable) { focusFromCalls_ = enable; }
  bool IsFocusFromCallsEnabled() const { return focusFromCalls_; }
  void FocusText();

  boost::signals2::connection ConnectOnDial(const std::function<void(const std::wstring&)>& slot) {
    return dial_.connect(slot);
  }
  boost::signals2::connection ConnectOnDownArrow(const std::function<void()>& slot) { return down_.connect(slot); }

 private:
  void Dial();

  wxTextCtrl* text_;
  wxButton* button_;
  bool focusFromCalls_ = true;
  boost::signals2::signal<void(const std::wstring&)> dial_;
  boost::signals2::signal<void()> down_;
};

}  // namespace gui
