#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/sms/isms_manager.h"
#include "ui/lists/contact_list_item_base.h"
#include "ui/lists/list_window.h"

class wxComboBox;
class wxStaticBitmap;
class wxStaticBitmapEx;

namespace mdl {
class Contact;
}

namespace gui {

class SmsFrame;

// The list of an SMS window's recipients, in the order they were added.
class SmsContactListWindow : public PlainListWindow {
 public:
  SmsContactListWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name);
};

// One recipient of an SMS window: the contact's numbers to choose from, the
// outcome of the last send as a picture with a tooltip, and a button that
// takes the recipient out. It sends the window's text to the chosen number
// through the SMS service and reports the outcome to its window.
class SmsContactListItem : public ContactListItemBase {
 public:
  static constexpr int kRowKind = 3;

  enum State {
    Idle = 0,
    Sending = 1,
    SystemError = 2,
    Sent = 3,
    NoMobilePhone = 4,
    NoSmsService = 5,
    SendFailed = 6,
    InvalidNumber = 7,
    MaxLengthExceeded = 8,
  };

  SmsContactListItem(SmsFrame* window, SmsContactListWindow* list, const boost::shared_ptr<mdl::Contact>& contact,
                     wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     const wxString& name);
  ~SmsContactListItem() override;

  // Sends to the selected number; `sender` is the chosen sender line's text
  // (empty: none).
  void SendText(std::wstring text, const std::wstring& sender = std::wstring());
  // Forgets the last send.
  void Reset();
  bool HasBeenSent() const { return result_ == Sent; }
  boost::shared_ptr<mdl::Contact> GetContact() const { return contact_; }
  State GetState() const { return state_; }
  // The number an SMS goes to now.
  std::wstring GetSelectedNumber() const;
  wxComboBox& GetNumberBox() const { return *numbers_; }
  wxString GetStatusToolTip() const;
  // The remove button (shown except while sending).
  wxStaticBitmapEx& GetRemoveButton() const { return *remove_; }

  int GetRowKind() const override { return kRowKind; }
  std::wstring GetRowText() const override;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}
  void ApplyHoverColour() override;
  void RestoreNormalColour() override;

 private:
  void CreateControls();
  void FillNumbers();
  void ChangeState(State state);
  void OnSmsSent(std::int32_t status, mdl::SmsResponseCode code);
  void OnNumberSelected(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnRemoveClicked();
  void OnContactChanged();

  SmsFrame* window_;
  boost::shared_ptr<mdl::Contact> contact_;
  wxComboBox* numbers_ = nullptr;
  // As tall as a line of its text and its frame (at twice the text its
  // number was cut at the bottom).
  int numbersHeight_ = -1;
  std::vector<std::wstring> numberValues_;
  wxStaticBitmap* status_ = nullptr;
  wxStaticBitmapEx* remove_ = nullptr;
  std::wstring sentNumber_;
  State result_ = Idle;
  State state_ = Idle;
  State previousState_ = Idle;
  mdl::ISmsManager::ResultSignal::Connection send_;
  Signal<void()>::Connection contactChanged_;
};

}  // namespace gui
