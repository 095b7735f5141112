#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "engine/call/ilocal_call_channel.h"

class wxBitmapButtonEx;
class wxKeyEvent;
class wxTextCtrl;

namespace mdl {
class ICTICallChannel;
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

// The keypad of one call: twelve buttons whose window ids are their DTMF
// codes (0 to 9, 10 "*", 11 "#") and the digits sent so far. Digits of a
// call under the server's call control are requests to the server: the
// keypad is locked until it answers. GUI thread.
class DialPadPanel : public wxPanel {
 public:
  static constexpr int kStar = 10;
  static constexpr int kHash = 11;
  // A server that never answers a digit would lock the keypad for good.
  static constexpr unsigned kCtiAnswerTimeoutMs = 10000;

  // ctiMode: the opener holds a server-controlled row; the keypad locks only
  // when the channel is such a call (a monitored row may also hold a call
  // the server placed, which answers no digit requests).
  DialPadPanel(wxWindow* parent, boost::shared_ptr<mdl::ILocalCallChannel> channel, bool ctiMode,
               mdl::ITimerSource& timers);
  ~DialPadPanel() override;

  // A key of the frame's char hook; false when the keypad has no use for it.
  // Digits, "*", "#" ("/" too) and the keypad's digits dial; Backspace and
  // Escape only edit the display.
  bool HandleKeyEvent(const wxKeyEvent& event);
  // What a click on button `code` does.
  void Press(int code);
  void OnSendDTMFRequestCompletion(bool success, int statusCode, const std::wstring& message);

  bool IsBusy() const { return busy_; }
  bool IsCtiMode() const { return cti_ != nullptr; }
  wxString GetDisplayedDigits() const;

  void EnableButtons();
  void DisableButtons();

 private:
  void OnButtonClicked(wxCommandEvent& event);

  wxTextCtrl* display_ = nullptr;
  std::vector<wxBitmapButtonEx*> buttons_;
  boost::shared_ptr<mdl::ILocalCallChannel> channel_;
  boost::shared_ptr<mdl::ICTICallChannel> cti_;
  mdl::ITimerSource& timers_;
  wchar_t lastDigit_ = 0;
  bool busy_ = false;
  boost::shared_ptr<boost::signals2::scoped_connection> dtmfConnection_;
  boost::signals2::scoped_connection warningConnection_;
  std::unique_ptr<mdl::IOneShotTimer> answerTimeout_;
};

}  // namespace gui
