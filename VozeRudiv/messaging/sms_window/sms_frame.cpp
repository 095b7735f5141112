/*
 * Lets the user write one text and send it to the rows of a recipient list, while one info state
 * drives the bar, the text field and the Send button. SendToRecipients notes the text and the rows
 * still to serve; each row sends for itself and answers through OnRecipientResult, and the last
 * answer decides between AllSent and SomeFailed. State changes go through SetInfoState, which
 * refuses some of them and leaves the drawing to ApplyInfoState. Editing the text away from
 * lastSentText_ makes the rows forget their outcomes, so a resend of the same text skips the rows
 * that have it.
 */
#include "messaging/sms_window/sms_frame.h"

#include <algorithm>
#include <stdexcept>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/contact/contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/sms/isms_manager.h"
#include "messaging/sms_window/sms_contact_list_item.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/controls/escape_closes.h"
#include "ui/controls/text_ctrl.h"

namespace gui {

namespace {

wxColour Style(const wchar_t* key, const wxColour& defaultColour) {
  return ControlLook().GetStyleColour(key, defaultColour);
}

const wxColour kInfoBackground(208, 219, 244);
const wxColour kInfoText(4, 34, 84);

}  // namespace

wxBEGIN_EVENT_TABLE(SmsFrame, wxFrame)
  EVT_MENU(wxID_CLOSE_FRAME, SmsFrame::OnExit)
  EVT_CLOSE(SmsFrame::OnClose)
wxEND_EVENT_TABLE()

SmsFrame::SmsFrame(const boost::shared_ptr<mdl::Contact>& contact, const SmsServices& services, wxWindow* parent,
                   int id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name), services_(services) {
  Construct({contact});
}

SmsFrame::SmsFrame(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts, const SmsServices& services,
                   wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name), services_(services) {
  Construct(contacts);
}

// The rows are child windows, destroyed by wxWidgets after this body; the two lists only point to
// them. destroyed_ comes last and hands out a frame whose members still exist but which is going
// away, so a listener may compare the pointer but must not keep it.
SmsFrame::~SmsFrame() {
  pendingRows_.clear();
  failedRows_.clear();
  serviceConnection_.reset();
  destroyed_(this);
}

void SmsFrame::Construct(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts) {
  CreateMenuBar();
  CreateControls(contacts);
  CloseOnEscape(*this);
  CreateFrameIcon();
  SetDropTarget(new DropTarget(*this));
}

void SmsFrame::CreateMenuBar() {
  auto* file = new wxMenu;
  file->Append(wxID_CLOSE_FRAME, _("E&xit"), wxEmptyString);
  auto* bar = new wxMenuBar;
  bar->Append(file, _("&File"));
  SetMenuBar(bar);
}

void SmsFrame::CreateFrameIcon() {
  try {
    IGuiServices* gui = GetGuiServices();
    if (!gui) return;
    SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
  } catch (const std::invalid_argument& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"gui::SmsFrame icon loading failed: " << brisol::Utf8ToWide(e.what());
  }
}

// Builds the window from top to bottom and sets the first state only at the end, because
// SetInfoState touches the bar, the text field and the button, and all three must exist.
void SmsFrame::CreateControls(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts) {
  SetMinSize(wxSize(500, 300));
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(frameSizer);
  auto* main = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  frameSizer->Add(main, 1, wxEXPAND);
  auto* content = new wxBoxSizer(wxVERTICAL);
  main->SetSizer(content);

  infoPanel_ = new wxPanel(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  infoPanel_->SetBackgroundColour(Style(L"info-background", kInfoBackground));
  auto* info = new wxBoxSizer(wxHORIZONTAL);
  infoIcon_ = new wxStaticBitmap(infoPanel_, wxID_ANY, ScreenPicture(*this, L"info_icon.png"), wxDefaultPosition,
                                 wxDefaultSize, 0, "staticBitmap");
  info->Add(infoIcon_, 0, wxLEFT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
  infoText_ = new wxStaticText(infoPanel_, wxID_ANY, _("Replies to this SMS will not be received here"),
                               wxDefaultPosition, wxDefaultSize, 0, "staticText");
  infoText_->SetForegroundColour(Style(L"info-text", kInfoText));
  info->Add(infoText_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  infoPanel_->SetSizer(info);
  content->Add(infoPanel_, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
  content->Add(new wxStaticLine(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
               wxEXPAND);

  auto* area = new wxPanel(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  area->SetBackgroundColour(Style(L"info-background", wxColour(247, 247, 247)));
  auto* areaSizer = new wxBoxSizer(wxVERTICAL);
  recipients_ = new SmsContactListWindow(area, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                         "SmsContactListWindow");
  areaSizer->Add(recipients_, 1, wxEXPAND | wxALL, 5);
  area->SetSizer(areaSizer);
  content->Add(area, 1, wxEXPAND | wxTOP | wxBOTTOM, 5);
  // Rows can be made before the text field and the button exist: a new row asks the frame only for
  // its services, and AddRecipient changes no info state.
  for (const auto& contact : contacts) AddRecipient(contact);
  content->Add(new wxStaticLine(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
               wxEXPAND);

  auto* senderArea = new wxPanel(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* senderSizer = new wxBoxSizer(wxHORIZONTAL);
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  if (remote) {
    for (const mdl::IRemoteSettings::Line& line : remote->GetOutboundLines()) {
      if (line.service != L"sms") continue;
      // The label and the choice are made at the first SMS line, so without such a line the area
      // stays empty and senderChoice_ null. One SMS line described as "Office" gives the entries
      // "Me" and "Office", with "Me" selected.
      if (!senderChoice_) {
        senderSizer->Add(new wxStaticText(senderArea, wxID_ANY, _("From:"), wxDefaultPosition, wxDefaultSize, 0,
                                          "staticText"),
                         0, wxRIGHT | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 8);
        senderChoice_ = new wxChoice(senderArea, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                     wxDefaultValidator, "choice");
        senderSizer->Add(senderChoice_, 1, wxBOTTOM | wxALIGN_CENTER_VERTICAL, 8);
        senderChoice_->Append(_("Me"));
        SetAccessibleName(*senderChoice_, _("From:"));
      }
      // A row gets only this text and finds the line's number by the same description-or-number
      // rule, so the two places must change together.
      senderChoice_->Append(line.description.empty() ? line.phoneNumber : line.description);
      senderChoice_->SetSelection(0);
    }
  }
  senderArea->SetSizer(senderSizer);
  content->Add(senderArea, 0, wxEXPAND | wxALL, 5);

  auto* textRow = new wxBoxSizer(wxHORIZONTAL);
  // Three lines: a text is read whole while it is written.
  text_ = new brisol::TextCtrl<wxTextCtrl>(main, kTextId, wxEmptyString, wxDefaultPosition,
                                           wxSize(150, 3 * main->GetCharHeight() + 16),
                                           wxVSCROLL | wxBORDER_NONE | wxTE_RICH | wxTE_MULTILINE | wxTE_WORDWRAP,
                                           wxDefaultValidator, "text");
  textRow->Add(text_, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
  sendButton_ = new wxButton(main, kSendId, _("Send"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
  sendButton_->SetToolTip(_("Send Message"));
  SetAccessibleName(*text_, _("Message"));
  sendButton_->Disable();
  textRow->Add(sendButton_, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
  content->Add(textRow, 0, wxEXPAND | wxLEFT, 5);
  content->AddSpacer(10);

  text_->SetFocus();
  main->Bind(wxEVT_CHAR, &SmsFrame::OnCharInput, this, kTextId);
  text_->Bind(wxEVT_CHAR, &SmsFrame::OnCharInput, this);
  text_->Bind(wxEVT_TEXT, &SmsFrame::OnTextChanged, this);
  main->Bind(wxEVT_BUTTON, &SmsFrame::OnSendText, this, kSendId);

  Layout();
  // As large as what it shows, within the screen: at twice the text its
  // smallest size cut its notice after "will not be".
  const wxSize fitting = frameSizer->ComputeFittingWindowSize(this);
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect screen =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  // A 500 by 300 frame whose contents need 620 by 340 becomes 620 by 340; on a screen 600 wide it
  // becomes 600 by 340.
  const wxSize size(std::min(std::max(GetSize().x, fitting.x), screen.width),
                    std::min(std::max(GetSize().y, fitting.y), screen.height));
  if (size != GetSize()) SetSize(size);
  // The order ranks the obstacles: a missing service is set last and so replaces Blocked or Ready.
  SetInfoState(Ready, wxEmptyString);
  if (recipients_->GetItems().empty()) SetInfoState(Blocked, wxEmptyString);
  mdl::ISmsManager* sms = services_.smsManager ? services_.smsManager() : nullptr;
  if (!sms || !sms->IsRunning()) SetInfoState(ServiceUnavailable, wxEmptyString);
  if (sms) serviceConnection_ = sms->ConnectOnRunningChanged([this](bool running) { OnSmsServiceStateChanged(running); });
}

// Asked anew at each use, so a changed setting holds from the next key or edit. Without remote
// settings the limit is 140; a setting of zero or less gives 0, which the callers take as no
// limit.
std::size_t SmsFrame::CharacterLimit() const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  const int limit = remote ? remote->GetSmsCharacterLimit() : 140;
  return limit > 0 ? static_cast<std::size_t>(limit) : 0;
}

wxString SmsFrame::GetInfoText() const { return infoText_->GetLabel(); }

wxTextCtrl& SmsFrame::GetTextField() const { return *text_; }

// Collected from the list on each call, because rows come and go; the pointers are borrowed and
// must not be kept past a removal.
std::vector<SmsContactListItem*> SmsFrame::GetRows() const {
  std::vector<SmsContactListItem*> rows;
  for (ListItem* item : recipients_->GetItems()) {
    if (auto* row = dynamic_cast<SmsContactListItem*>(item)) rows.push_back(row);
  }
  return rows;
}

void SmsFrame::SetText(const std::wstring& text) {
  // SetValue sends wxEVT_TEXT, unlike ChangeValue, so OnTextChanged applies the length limit to a
  // text set from code as well.
  text_->SetValue(text);
  // The user goes on writing at its end.
  text_->SetInsertionPointEnd();
}

// Draws a state and remembers nothing; SetInfoState does the bookkeeping and decides whether a
// state may be entered at all. Only SomeFailed uses the text, the other notices have fixed
// wording.
void SmsFrame::ApplyInfoState(InfoState state, const wxString& text) {
  const auto bar = [this](const wchar_t* backgroundKey, const wxColour& background, const wchar_t* picture,
                          const wxString& label, const wchar_t* colourKey, const wxColour& colour) {
    infoPanel_->SetBackgroundColour(Style(backgroundKey, background));
    infoIcon_->SetBitmap(ScreenPicture(*this, picture));
    infoText_->SetLabel(label);
    infoText_->SetForegroundColour(Style(colourKey, colour));
  };
  switch (state) {
    case Ready:
    case ServiceAvailable:
      sendButton_->SetLabel(_("Send"));
      sendButton_->SetToolTip(_("Send message"));
      sendButton_->Enable(!text_->IsEmpty());
      EnableText();
      bar(L"info-background", kInfoBackground, L"info_icon.png", _("Replies to this SMS will not be received here"),
          L"info-text", kInfoText);
      break;
    // Blocked has no notice of its own: the bar keeps what it showed, and only the field and the
    // button are turned off.
    case Blocked:
      sendButton_->Disable();
      text_->Disable();
      break;
    case Sending:
      sendButton_->SetLabel(_("Send"));
      sendButton_->UnsetToolTip();
      sendButton_->Disable();
      text_->Disable();
      bar(L"info-background", kInfoBackground, L"info_icon.png", _("Sending SMS..."), L"info-text", kInfoText);
      break;
    case AllSent:
      sendButton_->SetLabel(_("Send"));
      sendButton_->UnsetToolTip();
      // What went stays to be read, with each row's mark; it goes once: Send
      // comes back with an edit, and the first key typed replaces it.
      sendButton_->Disable();
      text_->Enable();
      text_->SetFocus();
      text_->SelectAll();
      bar(L"info-background-ok", wxColour(217, 237, 212), L"sms_sent.png", _("SMS successfully sent"),
          L"info-foreground-ok", wxColour(52, 133, 33));
      break;
    case SomeFailed:
      sendButton_->SetLabel(_("Resend"));
      sendButton_->SetToolTip(_("SMS' will be sent to contacts that has not received the message."));
      sendButton_->Enable();
      EnableText();
      bar(L"info-background-fail", wxColour(255, 204, 204), L"sms_fail.png", text, L"info-foreground-fail",
          wxColour(204, 31, 3));
      break;
    case ServiceUnavailable:
      sendButton_->UnsetToolTip();
      sendButton_->Disable();
      text_->Disable();
      bar(L"info-background-fail", wxColour(255, 204, 204), L"liveaid_exclamation.png",
          _("The SMS service is not available"), L"info-foreground-fail", wxColour(204, 31, 3));
      break;
  }
}

void SmsFrame::EnableText() {
  // A disabled field loses the focus: the user goes on writing where the
  // send (or the service's absence) left off.
  if (text_->IsEnabled()) return;
  text_->Enable();
  text_->SetFocus();
}

// Decides whether a state may be entered, draws it and lays the window out again. Asking for the
// current state does nothing, so the failure text of a resend is shown only because the resend
// passes through Sending first.
void SmsFrame::SetInfoState(InfoState state, const wxString& text) {
  // Ready needs a recipient and the service: a drop, a removal or a text
  // change must not let the user send while either is missing.
  if (state == Ready && recipients_->GetItems().empty()) state = Blocked;
  if (state == Ready && state_ == ServiceUnavailable) return;
  if (state == state_) return;
  // Drawn as Ready but remembered as itself. It gets past the check above that holds Ready back
  // while the service is missing, so the service's return is announced with it.
  if (state == ServiceAvailable) {
    ApplyInfoState(Ready, wxEmptyString);
    previousState_ = Ready;
    state_ = ServiceAvailable;
    Refresh();
    Layout();
    return;
  }
  ApplyInfoState(state, text);
  previousState_ = state_;
  state_ = state;
  Refresh();
  Layout();
  // The button's new label ("Resend") and the bar's text need room inside
  // their panel, whose own size stays: laid out by the frame alone, the
  // button kept its old size and showed no label until a resize.
  if (wxWindow* panel = sendButton_->GetParent()) panel->Layout();
  infoPanel_->Layout();
}

void SmsFrame::OnTextChanged(wxCommandEvent& event) {
  event.Skip();
  // The length limit: a multi-line field keeps none of its own.
  const std::size_t limit = CharacterLimit();
  // Text pasted over the limit is cut here, for example 200 characters to the first 140.
  // ChangeValue sends no wxEVT_TEXT, and truncating_ keeps a nested call from cutting again.
  if (limit > 0 && text_->GetValue().length() > limit && !truncating_) {
    truncating_ = true;
    text_->ChangeValue(text_->GetValue().Left(limit));
    text_->SetInsertionPointEnd();
    truncating_ = false;
  }
  // Set here as well, since SetInfoState returns early when the state stays Ready: emptying the
  // field must still turn Send off, and the first character turn it on.
  sendButton_->Enable(!text_->IsEmpty() && state_ != Blocked && state_ != Sending && state_ != ServiceUnavailable);
  // A text equal to the last one sent keeps its outcomes; any other makes each row forget them, so
  // the next send goes to all recipients.
  if (text_->GetValue().ToStdWstring() != lastSentText_) {
    SetInfoState(Ready, wxEmptyString);
    for (SmsContactListItem* row : GetRows()) row->Reset();
  }
  Refresh();
  Layout();
}

void SmsFrame::OnCharInput(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Return sends, as Send would; Shift+Return breaks the line.
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.ShiftDown()) {
    // Without Skip the key does not reach the field, so Return adds no line break even while Send
    // is off.
    if (sendButton_->IsEnabled()) SendToRecipients();
    return;
  }
  const std::size_t limit = CharacterLimit();
  long from = 0, to = 0;
  text_->GetSelection(&from, &to);
  // At the limit a printable key is dropped only when nothing is selected, as typing over a
  // selection does not lengthen the text. With 140 of 140 characters a letter is swallowed, while
  // Backspace and Ctrl combinations pass.
  if (limit > 0 && event.GetUnicodeKey() >= WXK_SPACE && !event.ControlDown() && from == to &&
      text_->GetValue().length() >= limit) {
    return;
  }
  event.Skip();
}

void SmsFrame::OnSendText(wxCommandEvent&) {
  BLOG_TRACE(brisol::log_channel::userinteraction) << L"Clicked on Button " << sendButton_->GetLabel();
  SendToRecipients();
}

void SmsFrame::SendToRecipients() {
  const std::wstring text = text_->GetValue().ToStdWstring();
  if (text.empty()) return;
  lastSentText_ = text;
  pendingRows_.clear();
  failedRows_.clear();
  SetInfoState(Sending, wxEmptyString);
  std::wstring sender;
  if (senderChoice_) {
    sender = senderChoice_->GetStringSelection().ToStdWstring();
    // The entry at index 0 means no particular line, which rows expect as an empty sender. A line
    // that happens to be described as "Me" sits at a later index and is still passed on.
    if (senderChoice_->GetSelection() == 0 && sender == _("Me")) sender.clear();
  }
  // A row that has this text already (rows forget it when the text
  // changes) gets it only once, whatever happened in between.
  std::vector<SmsContactListItem*> rows;
  for (SmsContactListItem* row : GetRows()) {
    if (!row->HasBeenSent()) rows.push_back(row);
  }
  // Filled with all rows before the first SendText. Were they added one by one, a row that fails
  // at once would find no others pending and close the round as SomeFailed before the rest had
  // started.
  pendingRows_ = rows;
  // No row is left to answer, so the Sending state must be ended here.
  if (rows.empty()) {
    SetInfoState(AllSent, wxEmptyString);
    return;
  }
  // Walks the copy, because OnRecipientResult may erase from pendingRows_ during SendText.
  for (SmsContactListItem* row : rows) {
    // A row may answer at once (no number, no service) and so end the send.
    if (std::find(pendingRows_.begin(), pendingRows_.end(), row) == pendingRows_.end()) continue;
    row->SendText(text, sender);
  }
}

// Counts a row's answer and closes the round with the last one. With rows A and B pending, A's
// failure leaves B and returns; B's success empties the set, and failedRows_ with A in it gives
// SomeFailed.
void SmsFrame::OnRecipientResult(SmsContactListItem* row, bool failed) {
  pendingRows_.erase(std::remove(pendingRows_.begin(), pendingRows_.end(), row), pendingRows_.end());
  const auto known = std::find(failedRows_.begin(), failedRows_.end(), row);
  if (known != failedRows_.end() && !failed) failedRows_.erase(known);
  if (known == failedRows_.end() && failed) failedRows_.push_back(row);
  if (!pendingRows_.empty()) return;
  if (failedRows_.empty()) {
    SetInfoState(AllSent, wxEmptyString);
    return;
  }
  // Each with why: the row's mark alone says it only in its tool tip.
  wxString names;
  for (SmsContactListItem* failedRow : failedRows_) {
    if (!names.empty()) names += ", ";
    names += failedRow->GetRowText();
    const wxString why = failedRow->GetStatusToolTip();
    if (!why.empty()) names += " (" + why + ")";
  }
  // The placeholder is filled after translation, so a translator can put the names anywhere. One
  // failed row X with an invalid number gives "SMS failed for X (The number can not handle SMS
  // messages)".
  wxString message = _("SMS failed for %1%");
  message.Replace("%1%", names);
  SetInfoState(SomeFailed, message);
}

// Waits for the event loop, so the row is not removed while its own click handler is still
// running. Until it is found in the list, the pointer is only compared and not followed, as the
// row may be gone by then.
void SmsFrame::RemoveRecipientLater(SmsContactListItem* row) {
  CallAfter([this, row] {
    // Clicked twice: the second one finds the row gone.
    const std::vector<SmsContactListItem*> rows = GetRows();
    if (std::find(rows.begin(), rows.end(), row) != rows.end()) RemoveRecipient(row);
  });
}

// The row leaves both sets before the list gives it up, so neither keeps a pointer to it. If no
// other row is pending or failed, the bar goes back to Ready; the empty list is checked again
// after the removal, because until then it still counts the row.
void SmsFrame::RemoveRecipient(SmsContactListItem* row) {
  pendingRows_.erase(std::remove(pendingRows_.begin(), pendingRows_.end(), row), pendingRows_.end());
  failedRows_.erase(std::remove(failedRows_.begin(), failedRows_.end(), row), failedRows_.end());
  if (pendingRows_.empty() && failedRows_.empty()) SetInfoState(Ready, wxEmptyString);
  recipients_->RemoveItem(row);
  if (recipients_->GetItems().empty()) SetInfoState(Blocked, wxEmptyString);
  UpdateTitle();
}

// The list is both the row's list and its parent window. The info state is left alone, so a caller
// that adds to a finished window sets it afterwards, as the drop does.
void SmsFrame::AddRecipient(const boost::shared_ptr<mdl::Contact>& contact) {
  auto* row = new SmsContactListItem(this, recipients_, contact, recipients_, wxID_ANY, wxDefaultPosition,
                                     wxDefaultSize, wxTAB_TRAVERSAL, "SmsContactListItem");
  recipients_->AddItem(row);
  UpdateTitle();
}

bool SmsFrame::AddDroppedContact(const std::wstring& address) {
  BLOG_TRACE(brisol::log_channel::gui) << L"Drop";
  const boost::shared_ptr<mdl::Contact> contact =
      services_.findContact ? services_.findContact(address) : boost::shared_ptr<mdl::Contact>();
  if (!contact) return false;
  // Held by the window: the dragged row may go.
  AddRecipient(contact);
  return true;
}

// Exactly one row puts its name in the title; none or several show the group title.
void SmsFrame::UpdateTitle() {
  const std::vector<SmsContactListItem*> rows = GetRows();
  SetTitle(rows.size() == 1 ? wxString(L"SMS " + rows.front()->GetRowText()) : _("SMS group"));
}

// Blocked needs its own call after ServiceAvailable, because SetInfoState turns only Ready into
// Blocked when the list is empty.
void SmsFrame::OnSmsServiceStateChanged(bool running) {
  SetInfoState(running ? ServiceAvailable : ServiceUnavailable, wxEmptyString);
  if (running && recipients_->GetItems().empty()) SetInfoState(Blocked, wxEmptyString);
}

void SmsFrame::OnExit(wxCommandEvent&) { Destroy(); }

// Skipping leaves the event to wxWidgets' default handler, which destroys the frame.
void SmsFrame::OnClose(wxCloseEvent& event) { event.Skip(); }

SmsFrame::DropTarget::DropTarget(SmsFrame& frame) : wxDropTarget(new ContactDataObject), frame_(frame) {}

bool SmsFrame::DropTarget::OnDrop(wxCoord, wxCoord) { return true; }

// GetData must come first: it fills the data object with what was dragged, and the id is read from
// there. Each return of wxDragNone refuses the drop, and no recipient has been added by then.
wxDragResult SmsFrame::DropTarget::OnData(wxCoord, wxCoord, wxDragResult suggested) {
  if (!GetData()) return wxDragNone;
  auto* data = dynamic_cast<ContactDataObject*>(GetDataObject());
  if (!data || data->GetId().empty()) return wxDragNone;
  if (!frame_.AddDroppedContact(data->GetId())) return wxDragNone;
  // Lifts Blocked when the drop brought the first recipient.
  frame_.SetInfoState(Ready, wxEmptyString);
  return suggested;
}

}  // namespace gui
