#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <wx/panel.h>

#include "brisolutils/signal.h"
#include "messaging/chat_window/chat_services.h"

class wxBitmapButton;
class wxBitmapButtonEx;
class wxBoxSizer;
class wxScrolledWindow;
class wxStaticBitmap;
class wxStaticText;

namespace mdl {
class Contact;
}

namespace gui {

// The head of a chat window: who the conversation is with (the peer's name
// and address), and on a line below the peer's presence as the contact list
// draws it (its picture, its text and the note), a button that writes an
// SMS to the peer (while the SMS service is on and the peer's phone takes
// one) and one that calls the peer with the device the user calls with.
// The chevron at the line's start shows the contact's details (the contact
// card's lines) in a small scrolled pane below, and hides them again.
class ChatPeerCard : public wxPanel {
 public:
  // `presence` may be null (the program knows none of the peer); the window
  // tells the card of its changes (UpdatePresence). The colours are the
  // name's and the status text's, the note's and the details' labels'.
  ChatPeerCard(wxWindow* parent, boost::shared_ptr<mdl::Contact> contact, std::shared_ptr<IChatPresence> presence,
               const ChatServices& services, const wxColour& headerText, const wxColour& noteText,
               const wxColour& detailText);
  ~ChatPeerCard() override;

  // The peer's presence changed: picture, texts and the SMS button follow.
  void UpdatePresence();
  // The chevron's click.
  void ToggleDetails();

  wxString GetNameText() const;
  wxString GetAddressText() const;
  wxString GetStatusText() const;
  wxString GetNoteText() const;
  // The picture the presence is drawn with ("empty_18x18.png": none).
  const std::wstring& GetPresenceIconName() const { return presenceIcon_; }
  wxBitmapButtonEx* GetSmsButton() const { return sms_; }
  // Null without a way to call.
  wxBitmapButtonEx* GetDialButton() const { return dial_; }
  wxBitmapButton* GetChevron() const { return chevron_; }
  bool AreDetailsShown() const;
  // The details' lines (label, value) once they are made.
  const std::vector<std::pair<std::wstring, std::wstring>>& GetDetailLines() const { return detailLines_; }

 private:
  void BuildHeader(wxBoxSizer* card);
  void UpdateDialButton();
  void ShowChevron(const std::wstring& picture);
  void ShowDetails(bool shown);
  // Makes the details pane once the contact has its record; till then the
  // contact's next change tries again.
  void MakeDetails();
  void OnSms();
  void OnDial();

  const boost::shared_ptr<mdl::Contact> contact_;
  const std::shared_ptr<IChatPresence> presence_;
  const ChatServices services_;
  const wxColour detailText_;
  wxStaticText* name_ = nullptr;
  wxStaticText* address_ = nullptr;
  wxBitmapButton* chevron_ = nullptr;
  wxStaticBitmap* presenceBitmap_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxStaticText* note_ = nullptr;
  wxBitmapButtonEx* sms_ = nullptr;
  wxBitmapButtonEx* dial_ = nullptr;
  wxBoxSizer* header_ = nullptr;
  wxBoxSizer* detailsSizer_ = nullptr;
  wxScrolledWindow* details_ = nullptr;
  std::wstring presenceIcon_;
  std::wstring dialImage_;
  bool expanded_ = false;
  std::vector<std::pair<std::wstring, std::wstring>> detailLines_;
  Signal<void()>::Connection contactChanged_;
  // The peer's calls: "In a call" as its row in the contact list says.
  Signal<void()>::Connection dialogsChanged_;
  Signal<void()>::Connection deviceChanged_;
};

}  // namespace gui
