#pragma once

#include <wx/panel.h>

class wxStaticText;

namespace mdl {
class Contact;
}

namespace gui {

// The head of a chat window: who the conversation is with (the peer's name
// and address) in the window's colours.
class ChatPeerCard : public wxPanel {
 public:
  ChatPeerCard(wxWindow* parent, const mdl::Contact& contact, const wxColour& headerText, const wxColour& noteText,
               const wxColour& detailText);

  wxString GetNameText() const;
  wxString GetAddressText() const;

 private:
  wxStaticText* name_ = nullptr;
  wxStaticText* address_ = nullptr;
};

}  // namespace gui
