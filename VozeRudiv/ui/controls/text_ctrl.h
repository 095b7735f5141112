#pragma once

#include <string>

#include <wx/textctrl.h>

namespace brisol {

// The text field of the chat and SMS windows: repaints itself whole when
// resized, opens a link the user clicks (on the button's release) in the
// default browser, shows no context menu of its own and passes its key
// events up to its parent windows after handling them. Used with wxTextCtrl.
template <class Control>
class TextCtrl : public Control {
 public:
  TextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
           const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);
  ~TextCtrl() override;

 private:
  void OnSize(wxSizeEvent& event);
  void OnUrl(wxTextUrlEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
};

// What a click on a link in a text field opens: the web and mail addresses
// ("www." taken as http), nothing else ("file:" and every other scheme stay
// closed, since a peer's message may carry any text). Empty: open nothing.
std::wstring LinkToOpen(const std::wstring& linkText);

extern template class TextCtrl<wxTextCtrl>;

}  // namespace brisol
