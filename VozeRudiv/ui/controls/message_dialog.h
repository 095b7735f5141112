#pragma once

#include <boost/signals2/signal.hpp>
#include <wx/dialog.h>

// The program's message box: modeless and on top, with an icon, a text and
// OK, Cancel, Yes and No buttons as the style bits ask (wxOK, wxCANCEL,
// wxYES, wxNO). Callers never wait for it: it shows itself, reports the
// answer through its signals and destroys itself after a button, the close
// box or Escape.
class MessageDialog : public wxDialog {
 public:
  MessageDialog(wxWindow* parent, const wxString& caption, const wxString& message, long style,
                const wxString& iconArtId);
  ~MessageDialog() override;

  // OK or Yes.
  boost::signals2::signal<void()> okSignal;
  // Cancel or No; also the close box and Escape of a dialog without a
  // Cancel or an OK button, so that every question is answered once.
  boost::signals2::signal<void()> cancelSignal;
  // From the destructor.
  boost::signals2::signal<void()> closedSignal;

  bool Destroy() override;

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void Answer(bool ok);

  bool answered_ = false;

  wxDECLARE_EVENT_TABLE();
};
