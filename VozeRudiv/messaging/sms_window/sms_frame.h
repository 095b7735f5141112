#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "brisolutils/signal.h"
#include "messaging/sms_window/sms_services.h"

class wxButton;
class wxChoice;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

namespace brisol {
template <class Control>
class TextCtrl;
}

namespace mdl {
class Contact;
}

namespace gui {

class SmsContactListItem;
class SmsContactListWindow;

// The window in which the user writes one SMS to one or more recipients:
// each recipient a row with its own number and delivery status, then the
// information bar that sums up the whole send, the optional sender line
// ("From:"), the text and the Send button. Contacts dragged from the contact
// list become further recipients. GUI thread.
class SmsFrame : public wxFrame {
 public:
  static constexpr int kTextId = 7099;
  static constexpr int kSendId = 7199;

  enum InfoState {
    Ready = 0,
    Blocked = 1,
    Sending = 2,
    AllSent = 3,
    SomeFailed = 4,
    ServiceUnavailable = 5,
    // The service is back: looks like Ready.
    ServiceAvailable = 6,
  };

  SmsFrame(const boost::shared_ptr<mdl::Contact>& contact, const SmsServices& services, wxWindow* parent, int id,
           const wxString& title, const wxPoint& pos, const wxSize& size, long style, const wxString& name);
  SmsFrame(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts, const SmsServices& services,
           wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
           const wxString& name);
  ~SmsFrame() override;

  void SetText(const std::wstring& text);
  Signal<void(SmsFrame*)>::Connection ConnectOnDestroyed(const Signal<void(SmsFrame*)>::Slot& slot) {
    return destroyed_.Connect(slot);
  }

  // From the rows.
  void OnRecipientResult(SmsContactListItem* row, bool failed);
  // Later than the click that asks for it: the row goes here.
  void RemoveRecipientLater(SmsContactListItem* row);
  void RemoveRecipient(SmsContactListItem* row);
  // A contact dragged onto the window, by the address its drag names.
  bool AddDroppedContact(const std::wstring& address);

  InfoState GetInfoState() const { return state_; }
  wxString GetInfoText() const;
  wxTextCtrl& GetTextField() const;
  wxButton& GetSendButton() const { return *sendButton_; }
  wxChoice* GetSenderChoice() const { return senderChoice_; }
  std::vector<SmsContactListItem*> GetRows() const;
  const SmsServices& GetServices() const { return services_; }

 private:
  class DropTarget : public wxDropTarget {
   public:
    explicit DropTarget(SmsFrame& frame);
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

   private:
    SmsFrame& frame_;
  };

  void Construct(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts);
  void CreateMenuBar();
  void CreateFrameIcon();
  void CreateControls(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts);
  void AddRecipient(const boost::shared_ptr<mdl::Contact>& contact);
  void UpdateTitle();
  void SetInfoState(InfoState state, const wxString& text);
  void ApplyInfoState(InfoState state, const wxString& text);
  void EnableText();
  void SendToRecipients();
  std::size_t CharacterLimit() const;

  void OnSendText(wxCommandEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  void OnCharInput(wxKeyEvent& event);
  void OnSmsServiceStateChanged(bool running);
  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  SmsServices services_;
  Signal<void(SmsFrame*)> destroyed_;
  wxPanel* infoPanel_ = nullptr;
  wxStaticBitmap* infoIcon_ = nullptr;
  wxStaticText* infoText_ = nullptr;
  SmsContactListWindow* recipients_ = nullptr;
  wxChoice* senderChoice_ = nullptr;
  brisol::TextCtrl<wxTextCtrl>* text_ = nullptr;
  wxButton* sendButton_ = nullptr;
  std::wstring lastSentText_;
  std::vector<SmsContactListItem*> pendingRows_;
  std::vector<SmsContactListItem*> failedRows_;
  InfoState state_ = Ready;
  InfoState previousState_ = Ready;
  Signal<void(bool)>::Connection serviceConnection_;
  bool truncating_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
