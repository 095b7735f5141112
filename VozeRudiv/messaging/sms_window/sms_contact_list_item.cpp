/*
 * Shows one recipient's numbers in a row, sends a text to the selected one through the SMS manager
 * and passes the outcome to the owning frame. FillNumbers keeps the combo box and numberValues_ in
 * step, and GetSelectedNumber reads the two together. SendText remembers the number it used; the
 * answer arrives in OnSmsSent, or the row fails at once. Each way ends in the same order:
 * ChangeState, result_, then OnRecipientResult on the frame. state_ is what the row shows, result_
 * what the last send brought.
 */
#include "messaging/sms_window/sms_contact_list_item.h"

#include <algorithm>
#include <stdexcept>

#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/tooltip.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/contact/contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "messaging/sms_window/sms_frame.h"
#include "messaging/sms_window/sms_numbers.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/static_bitmap_ex.h"

namespace gui {

namespace {

struct StateLook {
  const wchar_t* picture;
  const char* toolTip;  // null: none
};

// Idle and Sending share the default. The texts are untranslated here; ChangeState translates
// them, and the frame quotes the tooltip in its failure message.
StateLook LookOf(SmsContactListItem::State state) {
  switch (state) {
    case SmsContactListItem::SystemError:
    case SmsContactListItem::SendFailed:
      return {L"sms_fail.png", "The system encountered an error"};
    case SmsContactListItem::Sent:
      return {L"sms_sent.png", "Message sent"};
    case SmsContactListItem::NoMobilePhone:
      return {L"sms_fail.png", "Could not find a mobile phone number for the recipient"};
    case SmsContactListItem::NoSmsService:
      return {L"sms_fail.png", "There is no SMS service in this system"};
    case SmsContactListItem::InvalidNumber:
      return {L"sms_fail.png", "The number can not handle SMS messages"};
    case SmsContactListItem::MaxLengthExceeded:
      return {L"sms_fail.png", "The maximum amount of allowed characters was exceeded"};
    default:
      return {L"empty_20x20.png", nullptr};
  }
}

// The state an answer of the service puts a recipient in. Codes the program
// does not know are failures: the window must not say "failed" of a row
// that shows nothing.
SmsContactListItem::State StateOfAnswer(std::int32_t status, mdl::SmsResponseCode code) {
  // The code counts only with status 200: a status of 500 with SMS_OK still ends as SystemError,
  // so the row is not marked as sent.
  if (status != 200) return SmsContactListItem::SystemError;
  switch (code) {
    case mdl::SMS_OK: return SmsContactListItem::Sent;
    case mdl::SMS_FAILED_TO_SEND: return SmsContactListItem::SendFailed;
    case mdl::SMS_NO_MOBILE_PHONE: return SmsContactListItem::NoMobilePhone;
    case mdl::SMS_INVALID_NUMBER: return SmsContactListItem::InvalidNumber;
    case mdl::SMS_NO_SMS_PROVIDER: return SmsContactListItem::NoSmsService;
    case mdl::SMS_MAX_LENGTH_EXCEEDED: return SmsContactListItem::MaxLengthExceeded;
  }
  return SmsContactListItem::SystemError;
}

const wxBitmap& Picture(const wxWindow& window, const wchar_t* name) { return ScreenPicture(window, name); }

}  // namespace

SmsContactListWindow::SmsContactListWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : PlainListWindow(parent, id, pos, size, style | wxVSCROLL | wxHSCROLL, name) {}

SmsContactListItem::SmsContactListItem(SmsFrame* window, SmsContactListWindow* list,
                                       const boost::shared_ptr<mdl::Contact>& contact, wxWindow* parent, wxWindowID id,
                                       const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : ContactListItemBase(list, parent, wxVERTICAL, id, pos, size, style, name), window_(window), contact_(contact) {
  // The controls come first, because FillNumbers fills the box, measures it and lays out the row.
  CreateControls();
  FillNumbers();
}

SmsContactListItem::~SmsContactListItem() = default;

std::wstring SmsContactListItem::GetRowText() const { return contact_ ? contact_->GetDisplayName() : std::wstring(); }

void SmsContactListItem::CreateControls() {
  SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  SetNormalBackgroundColour(GetBackgroundColour());
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  numbers_ = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_DROPDOWN | wxCB_READONLY, wxDefaultValidator, "comboBox");
  numbers_->Bind(wxEVT_COMBOBOX, &SmsContactListItem::OnNumberSelected, this);
  line->Add(numbers_, 0, wxEXPAND | wxALL, 4);
  line->AddStretchSpacer(1);
  status_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"empty_20x20.png"), wxDefaultPosition, wxDefaultSize,
                               0, "staticBitmap");
  line->Add(status_, 0, wxTOP | wxALIGN_CENTER_VERTICAL, 2);
  remove_ = new wxStaticBitmapEx(this, wxID_ANY, Picture(*this, L"empty_20x20.png"), wxDefaultPosition,
                                 wxDefaultSize, 0, "staticBitmap");
  // Only the hover, pressed and focus pictures are set here. The normal one stays blank until
  // ApplyHoverColour fills it, and RestoreNormalColour blanks it again.
  for (auto set : {&wxStaticBitmapEx::SetBitmapHover, &wxStaticBitmapEx::SetBitmapPressed,
                   &wxStaticBitmapEx::SetBitmapFocus}) {
    (remove_->*set)(Picture(*this, L"sms_delete.png"));
  }
  remove_->SetToolTip(_("Remove recipient"));
  remove_->ConnectClicked([this](wxStaticBitmapEx*) { OnRemoveClicked(); });
  line->Add(remove_, 0, wxTOP | wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
  GetSizer()->Add(line, 0, wxEXPAND);
  // Bound after the three controls are made, because OnSize uses all of them.
  Bind(wxEVT_SIZE, &SmsContactListItem::OnSize, this);
  if (contact_) contactChanged_ = contact_->ConnectOnChanged([this] { OnContactChanged(); });
}

// Rebuilds the choices from the contact: once on construction and again when its full record
// arrives. The box and numberValues_ are cleared and filled together, so entry i of the box stands
// for number i.
void SmsContactListItem::FillNumbers() {
  // Read before Clear drops the selection, and handed on so that the new choices can take the
  // number picked so far into account; it is empty on the first call.
  const std::wstring previous = GetSelectedNumber();
  mdl::labels::IPhoneLabelManager* labels = nullptr;
  if (window_ && window_->GetServices().phoneLabels) labels = window_->GetServices().phoneLabels();
  const SmsNumberChoices choices =
      contact_ ? SmsNumbersOf(*contact_, contact_->GetContactInfo(mdl::Contact::Full), previous, labels)
               : SmsNumberChoices{{{_("No number available").ToStdWstring(), std::wstring()}}, 0};
  // Filled anew: a number that came later takes the place of the entry that
  // said there was none.
  numbers_->Clear();
  numberValues_.clear();
  for (const SmsNumberChoice& item : choices.items) {
    numbers_->Append(item.text);
    numberValues_.push_back(item.number);
  }
  numbers_->SetSelection(static_cast<int>(choices.selected));
  // The toolkit measures a read-only combo box by its theme's entry, not by
  // its text: 34 pixels at any text size, where a line at twice the text is
  // 32. A line and the frame around it (14 pixels or more in the theme).
  numbers_->InvalidateBestSize();
  // With a best height of 34, a character height of 16 keeps 34 (16 + 14 = 30), while one of 32
  // gives 46, both at a scale where FromDIP(14) is 14.
  numbersHeight_ = std::max(numbers_->GetBestSize().y, numbers_->GetCharHeight() + FromDIP(14));
  // The row and its choice are heard by whom they send to (the choice would
  // else be heard only by the number it shows).
  const wxString who = GetRowText();
  SetAccessibleName(*this, who);
  SetAccessibleName(*numbers_, wxString::Format(_("Number of %s"), who));
  // The entries may have grown longer without the row changing size, so OnSize is called by hand
  // to work out the box's width anew before Layout uses it.
  wxSizeEvent resize(GetSize());
  OnSize(resize);
  Layout();
}

// Empty stands for no usable number: nothing selected, an index beyond numberValues_, or the entry
// that says there is no number.
std::wstring SmsContactListItem::GetSelectedNumber() const {
  const int selected = numbers_ ? numbers_->GetSelection() : wxNOT_FOUND;
  return selected == wxNOT_FOUND || selected >= static_cast<int>(numberValues_.size())
             ? std::wstring()
             : numberValues_[static_cast<std::size_t>(selected)];
}

wxString SmsContactListItem::GetStatusToolTip() const {
  const wxToolTip* tip = status_->GetToolTip();
  return tip ? tip->GetTip() : wxString();
}

void SmsContactListItem::SendText(std::wstring text, const std::wstring& sender) {
  BLOG_TRACE(brisol::log_channel::gui) << L"Send text: [from " << sender << L"]";
  // The rich field keeps a soft line break as a vertical tab.
  std::replace(text.begin(), text.end(), L'\v', L'\n');
  // Kept apart from the selection, so that OnNumberSelected can tell later whether the number
  // shown is the one this outcome belongs to.
  sentNumber_ = GetSelectedNumber();
  // Cleared first: until an answer comes, HasBeenSent must not report the send before this one.
  result_ = Idle;
  ChangeState(Sending);
  if (sentNumber_.empty()) {
    // The entry that says there is no number: nothing to send to.
    ChangeState(NoMobilePhone);
    result_ = NoMobilePhone;
    window_->OnRecipientResult(this, true);
    return;
  }
  std::wstring senderNumber;
  const SmsServices& services = window_->GetServices();
  // The frame passes the line's shown text, not its number, so the line is found again by the rule
  // the frame used to label it: the description, or the number when that is empty. No match leaves
  // senderNumber empty, and the Send without a sender is used.
  if (!sender.empty() && services.remoteSettings) {
    if (const auto remote = services.remoteSettings()) {
      for (const mdl::IRemoteSettings::Line& line : remote->GetOutboundLines()) {
        const std::wstring shown = line.description.empty() ? line.phoneNumber : line.description;
        if (shown == sender) {
          senderNumber = line.phoneNumber;
          break;
        }
      }
    }
  }
  mdl::ISmsManager* sms = services.smsManager ? services.smsManager() : nullptr;
  try {
    // Thrown to share the handler below with a Send that throws a runtime_error: both end as
    // SystemError and still report to the frame, which would otherwise go on waiting for this row.
    if (!sms) throw std::runtime_error("The SMS Manager is not running");
    const auto done = [this](std::int32_t status, mdl::SmsResponseCode code) { OnSmsSent(status, code); };
    send_ = senderNumber.empty() ? sms->Send(sentNumber_, text, done) : sms->Send(sentNumber_, text, senderNumber, done);
  } catch (const std::runtime_error& e) {
    BLOG_WARNING(brisol::log_channel::gui) << L"SMS not sent: " << brisol::Utf8ToWide(e.what());
    ChangeState(SystemError);
    result_ = SystemError;
    window_->OnRecipientResult(this, true);
  }
}

void SmsContactListItem::OnSmsSent(std::int32_t status, mdl::SmsResponseCode code) {
  BLOG_TRACE(brisol::log_channel::gui) << L"Handle SMS sent response. ResponseCode=" << status;
  const State state = StateOfAnswer(status, code);
  // The tooltip must be in place before the frame hears of the result, since the frame quotes it
  // in the failure bar; result_ decides whether a resend leaves this row out.
  ChangeState(state);
  result_ = state;
  window_->OnRecipientResult(this, state != Sent);
}

void SmsContactListItem::ChangeState(State state) {
  BLOG_TRACE(brisol::log_channel::gui) << L"Handle Change State. Old=" << state_ << L" New=" << state;
  if (state == state_) return;
  wxWindowUpdateLocker freeze(this);
  remove_->Show(state != Sending);
  const StateLook look = LookOf(state);
  status_->SetBitmap(Picture(*this, look.picture));
  if (look.toolTip) {
    status_->SetToolTip(wxGetTranslation(look.toolTip));
  } else {
    status_->UnsetToolTip();
  }
  previousState_ = state_;
  state_ = state;
  Layout();
  Refresh();
}

// With sentNumber_ empty and result_ Idle, choosing any number afterwards leads to Idle, so no old
// outcome comes back.
void SmsContactListItem::Reset() {
  ChangeState(Idle);
  sentNumber_.clear();
  result_ = Idle;
}

void SmsContactListItem::OnNumberSelected(wxCommandEvent&) {
  // Another number hides the outcome without forgetting it.
  ChangeState(GetSelectedNumber() == sentNumber_ ? result_ : Idle);
}

// Gives the box the width its longest entry wants, at least 345, but no more than the row leaves
// free, and never under 80. With 345 wanted, 600 free gives 345, 200 free gives 200 and 50 free
// gives 80.
void SmsContactListItem::OnSize(wxSizeEvent& event) {
  const int free = event.GetSize().x - status_->GetSize().x - remove_->GetSize().x - 16;
  int longest = 0;
  for (unsigned i = 0; i < numbers_->GetCount(); ++i) {
    longest = std::max(longest, numbers_->GetTextExtent(numbers_->GetString(i)).x);
  }
  // The box around its longest entry as the toolkit draws it (its arrow
  // and the entry's frame: 25 pixels cut two digits at twice the text).
  const int wanted = std::max(320 + 25, numbers_->GetSizeFromTextSize(longest).x);
  numbers_->SetMinSize(wxSize(std::max(std::min(free, wanted), 80), numbersHeight_));
  event.Skip();
}

void SmsContactListItem::OnRemoveClicked() {
  BLOG_TRACE(brisol::log_channel::userinteraction) << L"Clicked on Button Remove recipient";
  // Not inside the button's own click: the row goes with it.
  window_->RemoveRecipientLater(this);
}

void SmsContactListItem::OnContactChanged() {
  // The record that came late (the vCard): once is enough.
  if (contact_->GetContactInfo(mdl::Contact::Full) == nullptr) return;
  FillNumbers();
  contactChanged_.reset();
}

void SmsContactListItem::ApplyHoverColour() {
  ContactListItemBase::ApplyHoverColour();
  remove_->SetBitmap(Picture(*this, L"sms_delete.png"));
}

void SmsContactListItem::RestoreNormalColour() {
  ContactListItemBase::RestoreNormalColour();
  remove_->SetBitmap(Picture(*this, L"empty_20x20.png"));
}

}  // namespace gui
