#include "imframe/chat_peer_card.h"

#include <stdexcept>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "controls/control_look.h"
#include "engine/contact/contact.h"

namespace gui {

ChatPeerCard::ChatPeerCard(wxWindow* parent, const mdl::Contact& contact, const wxColour& headerText,
                           const wxColour& noteText, const wxColour& detailText)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  try {
    auto* avatar = new wxStaticBitmap(this, wxID_ANY, ScreenPicture(*this, L"avatar_user.png"), wxDefaultPosition,
                                      wxDefaultSize, 0, "avatar");
    row->Add(avatar, 0, wxALL | wxALIGN_CENTER_VERTICAL, 8);
  } catch (const std::invalid_argument&) {
    // Without the picture the card shows the texts alone.
    row->AddSpacer(8);
  }
  auto* texts = new wxBoxSizer(wxVERTICAL);
  // Texts from outside: "&" is no mnemonic.
  name_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                           "peerName");
  name_->SetLabelText(contact.GetDisplayName());
  wxFont bold = name_->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  bold.SetPointSize(bold.GetPointSize() + 2);
  name_->SetFont(bold);
  name_->SetForegroundColour(headerText);
  texts->Add(name_, 0, wxEXPAND);
  // The address the conversation goes to; the number when the peer has only one.
  const std::wstring address =
      contact.GetAddress().empty() ? contact.GetPhoneNumber() : contact.GetAddress();
  address_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                              "peerAddress");
  address_->SetLabelText(address);
  // The address is a detail; a peer known by it alone has it as the name.
  const bool named = address != contact.GetDisplayName();
  address_->SetForegroundColour(named ? detailText : noteText);
  address_->Show(named);
  texts->Add(address_, 0, wxEXPAND | wxTOP, 2);
  row->Add(texts, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 8);
  SetSizer(row);
}

wxString ChatPeerCard::GetNameText() const { return name_->GetLabelText(); }
wxString ChatPeerCard::GetAddressText() const { return address_->GetLabelText(); }

}  // namespace gui
