#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/frame.h>

#include "contacts/personal_contact/personal_contact_rules.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxScrolledWindow;
class wxStaticText;
class wxTextCtrl;

namespace boost::signals2 {
class scoped_connection;
}

namespace mdl {
class Contact;
namespace contact {
class ContactDocument;
class IContactManager;
}  // namespace contact
namespace labels {
class IPhoneLabel;
class IPhoneLabelManager;
}  // namespace labels
}  // namespace mdl

namespace gui {

// The window in which the user creates or edits one of their personal
// contacts, stored by the server: "Add as:" (favourite, contact, VIP,
// blocked), names, organisation, e-mail, address and speed dial, a list
// of labelled numbers (one preferred) and "Ok"/"Cancel". A failure bar
// above the form says what is wrong, one message at a time. Opened for a
// contact with an address it reads the stored contact and fills the form;
// "Ok" checks the form and updates the stored contact, or creates it (a
// creation is reported through the saved signal); the window then closes.
// GUI thread.
class PersonalContactFrame : public wxFrame {
 public:
  static constexpr int kFirstFieldId = 7000;
  static constexpr int kAddNumberId = 7011;
  static constexpr int kOkId = 7012;
  static constexpr int kCancelId = 7013;
  static constexpr int kStateId = 7102;
  enum Field { FirstName, LastName, Organization, Department, Email, Street, PostalCode, City, Country, SpeedDial,
               kFieldCount };

  struct Services {
    mdl::contact::IContactManager* contacts = nullptr;
    mdl::labels::IPhoneLabelManager* labels = nullptr;
    // The labels' language ("en" when empty).
    std::wstring language;
  };

  // `contact` may be null (a new contact); `state` is the state "Add as:"
  // starts with (-1: the first). The stored contact is the one under
  // `key`, else under the contact's address.
  PersonalContactFrame(wxWindow* parent, Services services, boost::shared_ptr<mdl::Contact> contact, int state,
                       const wxString& title, const std::wstring& key = std::wstring());
  ~PersonalContactFrame() override;

  boost::signals2::connection ConnectSaved(
      const std::function<void(const boost::shared_ptr<mdl::contact::ContactDocument>&)>& slot);
  boost::signals2::connection ConnectClosed(const std::function<void(PersonalContactFrame*)>& slot);

  // A number row with the next label (the labels in their order, the last
  // repeated).
  void AddNumber(const std::wstring& number);
  void RemoveNumber(std::size_t row);
  void FillFromDocument(const mdl::contact::ContactDocument& document);
  boost::shared_ptr<mdl::contact::ContactDocument> BuildDocument() const;
  void ShowMessage(personal_contact::Message message);

  wxTextCtrl* GetField(Field field) const { return fields_[field]; }
  wxChoice* GetStateChoice() const { return state_; }
  wxButton* GetOkButton() const { return ok_; }
  wxButton* GetCancelButton() const { return cancel_; }
  wxButton* GetAddNumberButton() const { return addNumber_; }
  // The message shown, empty when none.
  wxString GetMessageText() const;
  const std::wstring& GetContactKey() const { return key_; }
  std::size_t GetNumberCount() const { return rows_.size(); }
  wxTextCtrl* GetNumberField(std::size_t row) const;
  wxChoice* GetNumberLabel(std::size_t row) const;
  wxCheckBox* GetPreferredBox(std::size_t row) const;
  wxButton* GetRemoveButton(std::size_t row) const;
  bool IsSaving() const { return saving_; }
  bool HasLabels() const { return !labels_.empty(); }

 private:
  struct NumberRow {
    wxPanel* panel = nullptr;
    wxChoice* label = nullptr;
    wxTextCtrl* number = nullptr;
    wxCheckBox* preferred = nullptr;
    wxButton* remove = nullptr;
  };

  void BuildControls();
  void AddNumberRow(std::size_t label, const std::wstring& number, bool preferred);
  void SetPreferred(std::size_t row);
  // The window grows to show the bar and every number row.
  void GrowToFit();
  wxSize ScreenArea() const;
  void FitBody();
  void LogSpots() const;
  void EnableControls(bool enable);
  void OnLabels(long status, const std::vector<boost::shared_ptr<mdl::labels::IPhoneLabel>>& labels);
  void OnRead(long status, const boost::shared_ptr<mdl::contact::ContactDocument>& document);
  void OnSaveRead(long status);
  void OnCreated(long status, const boost::shared_ptr<mdl::contact::ContactDocument>& document);
  void OnUpdated(long status);
  void OnSaveFailed();
  void OnOk();
  std::size_t LabelIndex(const std::wstring& value) const;

  Services services_;
  boost::shared_ptr<mdl::Contact> contact_;
  std::wstring key_;
  int initialState_ = -1;
  bool saving_ = false;
  bool disabled_ = false;
  wxTextCtrl* fields_[kFieldCount] = {};
  wxChoice* state_ = nullptr;
  wxButton* addNumber_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
  wxPanel* failure_ = nullptr;
  wxStaticText* failureText_ = nullptr;
  wxPanel* numbers_ = nullptr;
  // The fields and numbers, which scroll where the screen is too small for
  // them (at twice the text); the buttons stay below them.
  wxScrolledWindow* body_ = nullptr;
  wxBoxSizer* numberSizer_ = nullptr;
  std::vector<NumberRow> rows_;
  // Numbers added before the labels came.
  std::vector<std::wstring> pendingNumbers_;
  std::vector<boost::shared_ptr<mdl::labels::IPhoneLabel>> labels_;
  // A stored contact read before the labels came: shown once they are here.
  boost::shared_ptr<mdl::contact::ContactDocument> pendingDocument_;
  // The pending requests; dropping one drops its answer.
  boost::shared_ptr<boost::signals2::scoped_connection> labelsRequest_;
  boost::shared_ptr<boost::signals2::scoped_connection> readRequest_;
  boost::shared_ptr<boost::signals2::scoped_connection> createRequest_;
  boost::shared_ptr<boost::signals2::scoped_connection> updateRequest_;
  boost::signals2::signal<void(const boost::shared_ptr<mdl::contact::ContactDocument>&)> saved_;
  boost::signals2::signal<void(PersonalContactFrame*)> closed_;
};

}  // namespace gui
