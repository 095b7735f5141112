#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "brisolutils/signal.h"
#include "messaging/chat_window/chat_services.h"

class wxBoxSizer;
class wxButton;
class wxStaticText;

namespace brisol {
template <class Control>
class TextCtrl;
}

namespace mdl {
class IImChannel;
class IOneShotTimer;
}  // namespace mdl

namespace gui {

class ChatPeerCard;

// The chat window of one conversation with one peer: the peer's card, the
// history (sender groups, time-stamp notes, the "is typing" note, delivery
// failures) and the input field with its Send button. It owns its
// conversation and deletes it when it goes. GUI thread.
class ImFrame : public wxFrame {
 public:
  static constexpr int kHistoryId = 6999;
  static constexpr int kInputId = 7099;
  static constexpr int kSendId = 7199;
  // A burst of messages is closed by its time-stamp note this long after
  // its last message, unless the user types meanwhile.
  static constexpr unsigned kTimestampNoteMs = 30000;
  static constexpr int kCascadeMax = 6;

  // Takes the channel.
  ImFrame(mdl::IImChannel* channel, const ChatServices& services, wxWindow* reference,
          wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
          const wxString& name);
  ~ImFrame() override;

  mdl::IImChannel& GetChannel() const { return *channel_; }
  // The history as shown, the "is typing" note included.
  wxString GetHistoryText() const;
  wxTextCtrl& GetInputField() const;
  wxButton& GetSendButton() const { return *sendButton_; }
  bool IsPeerComposing() const { return peerComposing_; }
  bool IsTypingNoteShown() const { return typingNotePosition_ >= 0; }
  bool IsAttentionRequested() const { return attention_; }
  bool IsOlderVersionNoteShown() const;
  // The head: the peer, its presence, the SMS and dial buttons, the details.
  ChatPeerCard& GetPeerCard() const { return *card_; }
  // Sends what the input field holds (the Send button, Enter).
  void Send();

 private:
  void CreateControls();
  void CreateTextStyles();
  wxTextAttr MakeStyle(bool bold, const wxColour& colour, int leftIndent) const;

  void AppendMessage(const std::wstring& sender, const std::wstring& text);
  void AppendNote(const std::wstring& text, const wxTextAttr& style, bool forgetSender);
  void ShowTypingNote();
  void RemoveTypingNote();
  void ScheduleTimestampNote(const wxString& format);
  void PostponeTimestampNote();
  void ShowTimestampNote();
  void ScrollToEnd();

  void OnMessageReceived(const std::wstring& text);
  void OnDeliveryFailed(int code, const std::wstring& reason);
  void OnPeerComposing();
  void OnPeerIdle();
  void OnPresenceChanged();
  void UpdateTitle();
  void UpdateOlderVersionNote();
  void UpdateInputState();
  void UpdateFrameIcon();
  void StartAttention();
  void StopAttention();
  std::wstring OwnName() const;
  std::wstring PeerName() const;

  void OnClose(wxCloseEvent& event);
  void OnCloseFrameCommand(wxCommandEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnInputText(wxCommandEvent& event);
  void OnUrl(wxTextUrlEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnInputChar(wxKeyEvent& event);
  void OnHistoryChar(wxKeyEvent& event);
  void OnInputPaste(wxClipboardTextEvent& event);
  void OnSendButton(wxCommandEvent& event);
  void SaveGeometry();

  std::unique_ptr<mdl::IImChannel> channel_;
  ChatServices services_;
  std::shared_ptr<IChatPresence> presence_;
  // The peer is an entry of the contact list (a colleague), not an address.
  bool colleague_ = false;
  wxTextAttr headingStyle_;
  wxTextAttr bodyStyle_;
  // Web and mail addresses in a message.
  wxTextAttr linkStyle_;
  wxTextAttr greyBodyStyle_;
  wxTextAttr greyHeadingStyle_;
  wxBoxSizer* outerSizer_ = nullptr;
  wxBoxSizer* innerSizer_ = nullptr;
  ChatPeerCard* card_ = nullptr;
  wxButton* sendButton_ = nullptr;
  wxStaticText* olderVersionNote_ = nullptr;
  brisol::TextCtrl<wxTextCtrl>* history_ = nullptr;
  brisol::TextCtrl<wxTextCtrl>* input_ = nullptr;
  std::wstring lastSender_;
  std::unique_ptr<mdl::IOneShotTimer> timestampTimer_;
  std::function<void()> pendingNote_;
  Signal<void(const std::wstring&)>::Connection received_;
  Signal<void()>::Connection sent_;
  Signal<void(int, const std::wstring&)>::Connection failed_;
  Signal<void()>::Connection composing_;
  Signal<void()>::Connection idle_;
  Signal<void()>::Connection presenceChanged_;
  bool peerComposing_ = false;
  long typingNotePosition_ = -1;
  bool attention_ = false;

  static int cascadeCounter_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
