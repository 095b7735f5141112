// The contact row's call actions beyond dial and chat: intercom, camp-on,
// the "Transfer to here" menu, a call row dropped onto the row, the row
// dragged (into an SMS window), and the dial button's device.
#include <algorithm>
#include <cstdlib>

#include <boost/make_shared.hpp>
#include <wx/dnd.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "contacts/contact_list/call_messages.h"
#include "contacts/contact_list/contact_dialling.h"
#include "contacts/contact_list/contact_list_item.h"
#include "contacts/contact_list/contact_list_operations.h"
#include "contacts/contact_list/contact_list_window.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_media_source.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/icontact.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/iapp_state_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace {

// A call that reached the user as a camp-on may camp on at a busy party.
bool IsCampOnCall(const mdl::ILocalCallChannel& call) {
  mdl::RemoteId party;
  std::int32_t received = 0;
  return call.GetCampOnInfo(party, received);
}

mdl::ILocalCallChannel* WaitingCall(const ContactListServices& services) {
  return services.appState ? dynamic_cast<mdl::ILocalCallChannel*>(services.appState->GetTransferChannel()) : nullptr;
}

bool IsAttendantView(const ContactListServices& services) {
  return services.viewName && services.viewName() == L"Attendant";
}

bool KeepsBlindTransferredCalls(const ContactListServices& services) {
  return services.settings &&
         services.settings->GetBool(L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed", false);
}

}  // namespace

// ---------------------------------------------------------------------------
// The list's side

bool ContactListWindow::CanCampOn(mdl::ListContact& contact) const {
  const mdl::ILocalCallChannel* call = WaitingCall(services_);
  return call && IsCampOnCall(*call) && contact.HasActiveDialogs();
}

bool ContactListWindow::CampOn(const mdl::ListContact& contact) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Camp On";
  mdl::ILocalCallChannel* call = WaitingCall(services_);
  resip::NameAddr target;
  if (!call || !contact_dialling::TargetOf(contact, std::wstring(), target)) return false;
  if (call->CampOnTo(mdl::RemoteId(target, false), true) == mdl::ICallControl::OperationNotPossible) return false;
  services_.appState->SetTransferFinished();
  if (services_.clearDialText) services_.clearDialText();
  return true;
}

bool ContactListWindow::TransferTo(mdl::ListContact& contact, const std::wstring& number) {
  resip::NameAddr target;
  if (!contact_dialling::TargetOf(contact, number, target)) return false;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer to here";
  mdl::ILocalCallChannel* call = WaitingCall(services_);
  if (call && IsCampOnCall(*call)) {
    // A call that came as a camp-on waits again: at a contact in a call, and
    // in the attendant view at a free one too, unless that view keeps
    // blind-transferred calls until they complete (a camped-on call leaves
    // it at once).
    const bool busy = contact.HasActiveDialogs();
    if (busy || (IsAttendantView(services_) && !KeepsBlindTransferredCalls(services_))) {
      BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Camp on at " << contact.GetDisplayName();
      if (call->CampOnTo(mdl::RemoteId(target, false), busy) == mdl::ICallControl::OperationNotPossible) return false;
      services_.appState->SetTransferFinished();
      if (services_.clearDialText) services_.clearDialText();
      return true;
    }
  }
  return contact_dialling::TransferWaitingCall(services_, target);
}

bool ContactListWindow::IntercomCall(mdl::ListContact& contact) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Intercom";
  const auto presentity = contact.GetPresentity();
  resip::Uri address;
  if (!presentity || !presentity->GetIntercomUri(address) || !services_.localCalls) return false;
  mdl::OutgoingCallRequest request;
  request.target = resip::NameAddr(address);
  std::wstring name = contact.GetDisplayName();
  name.erase(std::remove(name.begin(), name.end(), L'"'), name.end());
  if (!name.empty()) request.target.displayName() = resip::Data(brisol::WideToUtf8(name));
  request.answerMode = mdl::AnswerModeAuto;
  request.holdOthers = true;
  const bool placed = services_.localCalls->CreateOutgoing(request) != nullptr;
  if (services_.clearDialText) services_.clearDialText();
  return placed;
}

std::vector<contact_rules::TransferEntry> ContactListWindow::TransferEntries(mdl::ListContact& contact) const {
  const auto presentity = contact.GetPresentity();
  std::wstring own = contact.GetRemoteId().GetPhoneNumber();
  if (own.empty()) own = contact.GetRemoteId().GetNumberOrAddress();
  // Asked only once the record has come: the menu would start a fetch.
  const mdl::ContactInfo* record =
      contact.GetRecordState() == mdl::ListContact::VcardRecord ? contact.GetContactInfo(mdl::Contact::Full) : nullptr;
  const bool mobile = presentity && presentity->IsEditable();
  std::wstring voicemail;
  const std::wstring host = presentity ? brisol::Utf8ToWide(presentity->GetUri().host().c_str()) : std::wstring();
  if (presentity && IsAttendantView(services_) && services_.settings &&
      services_.settings->GetBool(L"/configuration/transferToVoicemail", false) && contact_rules::HasVoicemail(host)) {
    voicemail = Tr("Transfer to voicemail");
  }
  return contact_rules::TransferMenuEntries(own, record, mobile, Tr(" (Preferred)"), voicemail);
}

bool ContactListWindow::ChooseTransferEntry(mdl::ListContact& contact,
                                            const contact_rules::TransferEntry& entry) {
  if (entry.id == contact_rules::kTransferToVoicemailId) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer to Voicemail";
    resip::NameAddr target;
    if (!contact_dialling::TargetOf(contact, std::wstring(), target)) return false;
    return contact_dialling::TransferWaitingCall(services_, target, true);
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer to " << entry.label;
  // The contact's own entry is the contact itself (its address to call).
  return TransferTo(contact, entry.id == contact_rules::kTransferToPreferredId ? std::wstring() : entry.number);
}

bool ContactListWindow::TakeDroppedCall(mdl::ListContact& contact, const std::wstring& callId) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Transfer from Drag and Drop";
  const auto call = services_.localCalls ? services_.localCalls->GetChannel(callId) : nullptr;
  resip::NameAddr address;
  if (!call || call->GetState() == mdl::ILocalCallChannel::StateTerminated ||
      !contact_dialling::TargetOf(contact, std::wstring(), address)) {
    return false;
  }
  const mdl::RemoteId target(address, false);
  wxString text = _("Blind transfer: %1% to %2%");
  // The party by its contact's name ("Anonymous" translated), else as the
  // call names it.
  const auto party = call->GetContact();
  std::wstring caller = party ? party->GetDisplayName() : std::wstring();
  if (caller.empty()) caller = mdl::RemotePartyLabel(*call);
  text.Replace("%1%", wxGetTranslation(caller));
  text.Replace("%2%", wxGetTranslation(contact.GetDisplayName()));
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(text.ToStdWstring());
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
  mdl::ICallControl::OperationResult answer;
  const bool attendant = IsAttendantView(services_);
  const bool keep = KeepsBlindTransferredCalls(services_);
  if (IsCampOnCall(*call) && contact.HasActiveDialogs()) {
    answer = call->CampOnTo(target, true);
  } else if (IsCampOnCall(*call) && attendant && !keep) {
    answer = call->CampOnTo(target, false);
  } else if (attendant) {
    answer = call->TransferTo(target, false, false, keep, false, false);
  } else {
    answer = call->TransferTo(target, false, false, true, true, false);
  }
  if (services_.clearDialText) services_.clearDialText();
  return answer != mdl::ICallControl::OperationNotPossible;
}

bool ContactListWindow::IsInfoMessagePossible() const {
  ICallMessages* messages = services_.infoMessages ? services_.infoMessages() : nullptr;
  // Only with a call to tell about: with several calls and none selected
  // the buttons would do nothing.
  return messages && messages->IsApiAvailable() && IsUserAttendant(services_.queues) && CallToTell();
}

boost::shared_ptr<mdl::ILocalCallChannel> ContactListWindow::CallToTell() const {
  if (services_.selectedCall) {
    if (auto selected = services_.selectedCall()) return selected;
  }
  if (services_.localCalls && services_.localCalls->GetChannelCount() == 1) {
    return services_.localCalls->GetChannels().front();
  }
  return nullptr;
}

bool ContactListWindow::SendInfoMessage(const boost::shared_ptr<mdl::ListContact>& contact, bool sms) {
  BLOG_DEBUG(brisol::log_channel::userinteraction)
      << L"Clicked on Button " << (sms ? L"SMS about the call" : L"Mail about the call");
  ICallMessages* messages = services_.infoMessages ? services_.infoMessages() : nullptr;
  const auto call = CallToTell();
  if (!messages || !call || !contact) return false;
  BLOG_DEBUG(brisol::log_channel::gui) << (sms ? L"Send SMS about the call " : L"Send Mail about the call ")
                                       << call->GetId();
  if (services_.clearDialText) services_.clearDialText();
  if (sms) {
    messages->CreateSms(contact, call);
  } else {
    messages->CreateEmail(contact, call);
  }
  return true;
}

std::wstring ContactListWindow::DragIdOf(const mdl::ListContact& contact) {
  try {
    const resip::Uri uri = contact.GetRemoteId().GetNameAddr().uri();
    return brisol::Utf8ToWide(std::string(uri.user().c_str()) + "@" + uri.host().c_str());
  } catch (const std::exception&) {
    return std::wstring();
  }
}

boost::shared_ptr<mdl::Contact> ContactListWindow::FindDraggedContact(mdl::IContactListManager& contacts,
                                                                      const std::wstring& id) {
  if (id.empty()) return nullptr;
  std::vector<boost::shared_ptr<mdl::ListContact>> listed;
  if (auto entry = contacts.GetDirectEntryContact()) listed.push_back(entry);
  for (const auto& contact : contacts.GetRemoteContacts()) listed.push_back(contact);
  for (const auto& contact : contacts.GetLocalContacts()) listed.push_back(contact);
  for (const auto& contact : listed) {
    if (contact && DragIdOf(*contact) == id) {
      // The window keeps a contact of its own: the row may go.
      return boost::make_shared<mdl::IndividualContact>(contact->GetRemoteId().GetNameAddr(), *contact);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The row's side

// A call row dragged onto the contact row: offered a move whatever it is;
// the drop reads the call's id.
class ContactListItem::DropTarget : public wxDropTarget {
 public:
  explicit DropTarget(ContactListItem& row) : row_(row) { SetDataObject(new TransferDataObject()); }
  wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override { return wxDragMove; }
  bool OnDrop(wxCoord, wxCoord) override {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Drop";
    return true;
  }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult suggested) override {
    // Inside the toolkit's drop callback nothing may escape.
    try {
      if (!GetData()) return wxDragNone;
      auto* data = dynamic_cast<TransferDataObject*>(GetDataObject());
      if (!data || data->GetId().empty()) return wxDragNone;
      row_.TakeDroppedCall(data->GetId());
    } catch (const std::exception& e) {
      BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    }
    return suggested;
  }

 private:
  ContactListItem& row_;
};

void ContactListItem::CreateActionButtons(wxWindow* panel, wxSizer* sizer) {
  const auto button = [panel](int id, const std::wstring& base, const wxString& tip, const wxString& label) {
    auto* made = new wxBitmapButtonEx(panel, id, ControlLook().GetBitmap(base + L"_n.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
    made->SetBitmapName(base);
    made->SetToolTip(tip);
    made->SetLabel(label);
    return made;
  };
  intercom_ = button(kIntercomId, L"intercom_small", _("Start Intercom"), "IntercomButton");
  sizer->Insert(0, intercom_, 0, wxALIGN_CENTER_VERTICAL);
  intercom_->Hide();
  campOn_ = button(wxID_ANY, L"park_small", _("Place on queue"), "CampOnButton");
  sizer->Add(campOn_, 0, wxALIGN_CENTER_VERTICAL);
  campOn_->Hide();
  intercom_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { IntercomContact(); });
  campOn_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CampOnContact(); });
  infoSms_ = button(kInfoSmsId, L"call_message_sms_small", wxString(), "InfoMessageSmsButton");
  sizer->Add(infoSms_, 0, wxALIGN_CENTER_VERTICAL);
  infoSms_->Hide();
  infoEmail_ = button(kInfoEmailId, L"call_message_email_small", wxString(), "InfoMessageEmailButton");
  sizer->Add(infoEmail_, 0, wxALIGN_CENTER_VERTICAL);
  infoEmail_->Hide();
  for (auto [made, sms] : {std::pair{infoSms_, true}, std::pair{infoEmail_, false}}) {
    made->Bind(wxEVT_BUTTON, [this, sms = sms](wxCommandEvent&) {
      if (row_ && row_->contact) list_.SendInfoMessage(row_->contact, sms);
    });
  }
  SetDropTarget(new DropTarget(*this));
  Bind(wxEVT_MOTION, &ContactListItem::OnDragMotion, this);
}

void ContactListItem::UpdateActionButtons() {
  mdl::ListContact& contact = *row_->contact;
  const auto presentity = contact.GetPresentity();
  resip::Uri intercom;
  intercom_->Show(presentity && presentity->GetIntercomUri(intercom) && list_.Services().localCalls);
  // While a call waits for a target: camp on at a busy contact when the
  // call came as a camp-on, else hand it over.
  const bool campOn = list_.IsTransferWaiting() && list_.CanCampOn(contact);
  campOn_->Show(campOn);
  transfer_->Show(list_.IsTransferWaiting() && !campOn);
  // The messages about a call: an SMS to a contact whose phone takes it,
  // an e-mail to one with an address (once the record has come).
  const bool message = list_.IsInfoMessagePossible();
  const mdl::ContactInfo* record =
      contact.GetRecordState() == mdl::ListContact::VcardRecord ? contact.GetContactInfo(mdl::Contact::Full) : nullptr;
  const contact_rules::AboutCallMessages about =
      contact_rules::AboutCallMessagesTo(list_.CanSendSms(contact), presentity.get(), record);
  infoSms_->Show(message && about.sms);
  infoEmail_->Show(message && about.email);
  for (auto [made, text] : {std::pair{infoSms_, "SMS %1% about this call"}, std::pair{infoEmail_, "Email %1% about this call"}}) {
    wxString tip = wxGetTranslation(text);
    tip.Replace("%1%", contact.GetDisplayName());
    made->SetToolTip(tip);
  }
  const CallDeviceLook& device = list_.CallDevice();
  if (dialImage_ != device.normal) {
    ShowCallDevice(*dial_, device);
    dialImage_ = device.normal;
  }
  std::wstring callee = contact.GetRemoteId().GetNumberOrAddress();
  wxString tip = _("Call %1% (%2%)");
  tip.Replace("%1%", callee);
  tip.Replace("%2%", device.label);
  dial_->SetToolTip(tip);
}

void ContactListItem::IntercomContact() {
  if (!row_ || !row_->contact) return;
  list_.IntercomCall(*row_->contact);
}

void ContactListItem::CampOnContact() {
  if (!row_ || !row_->contact) return;
  list_.CampOn(*row_->contact);
}

void ContactListItem::OpenTransferMenu() {
  if (!row_ || !row_->contact) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer To Dropwdown";
  // The row may show another contact once the menu is closed.
  const boost::shared_ptr<mdl::ListContact> contact = row_->contact;
  ContactListWindow& list = list_;
  const std::vector<contact_rules::TransferEntry> entries = list.TransferEntries(*contact);
  if (entries.size() <= 1) {
    if (entries.empty() || entries.front().id == contact_rules::kTransferToPreferredId) {
      list.TransferTo(*contact);
    } else {
      list.ChooseTransferEntry(*contact, entries.front());
    }
    return;
  }
  wxMenu menu;
  for (const auto& entry : entries) {
    // "&" is shown as it stands.
    wxString label = entry.label;
    label.Replace("&", "&&");
    menu.Append(entry.id, label, entry.number);
  }
  std::optional<contact_rules::TransferEntry> chosen;
  menu.Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    for (const auto& entry : entries) {
      if (entry.id == event.GetId()) chosen = entry;
    }
  });
  // Under the button, at its left edge.
  const wxPoint at = ScreenToClient(transfer_->GetScreenPosition());
  PopupMenu(&menu, at.x, at.y + transfer_->GetSize().GetHeight());
  if (chosen) list.ChooseTransferEntry(*contact, *chosen);
}

bool ContactListItem::TakeDroppedCall(const std::wstring& callId) {
  if (!row_ || !row_->contact) return false;
  const boost::shared_ptr<mdl::ListContact> contact = row_->contact;
  return list_.TakeDroppedCall(*contact, callId);
}

void ContactListItem::OnDragMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftIsDown()) {
    pressedAt_.reset();
    return;
  }
  if (!pressedAt_) return;
  // The toolkit runs a drag only from inside the motion handler, and a
  // click that trembles by a pixel is no drag.
  const wxPoint moved = wxGetMousePosition() - *pressedAt_;
  const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
  const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
  if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
  pressedAt_.reset();
  StartDrag();
}

void ContactListItem::StartDrag() {
  if (!row_ || !row_->contact) return;
  const std::wstring id = ContactListWindow::DragIdOf(*row_->contact);
  if (id.empty()) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Drag contact " << id;
  // A release ends the press that started it: no click after the drag.
  list_.ForgetRowPress();
  ContactDataObject data(id);
  wxDropSource source(data, this);
  source.DoDragDrop(wxDrag_DefaultMove);
}

}  // namespace gui
