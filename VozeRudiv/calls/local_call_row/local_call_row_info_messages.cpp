// The call row's line about who diverted the call and, for an attendant,
// the two buttons that send the colleague the call was meant for an SMS or
// an e-mail about it: the SMS while their presence takes SMS, the e-mail
// once their record has an address (the contact rows' rule).
#include <string>
#include <vector>

#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "calls/info_messages/info_message_manager.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "contacts/contact_list/call_messages.h"
#include "contacts/contact_list/contact_list_rules.h"
#include "engine/call/diversion_info.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/contact.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/icontact.h"
#include "engine/contact/individual_contact.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/sms/isms_manager.h"
#include "engine/subscription/presentity.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/lists/list_window.h"

namespace gui {

namespace {

// Shows who diverted or transferred a call and lets an attendant write to the person it was meant
// for. UpdateMetaInformation picks between a plain text line and a line with buttons; the latter
// goes through ShowInfoMessageLine to WatchMessageRecipient and ShowMessageButtons. The watch
// keeps one recipient's presence and record in members, and their change callbacks bring the
// buttons up to date later. A click works out its recipient afresh through GetInfoMessageContact.
// BuildInfoMessageLine must have run first, since the other steps use its sizer, text and buttons
// without checking them.
std::wstring InfoTr(const char* text) { return wxGetTranslation(text).ToStdWstring(); }


// How the row names a diverter: its display name, else its number or
// address.
std::wstring DiverterName(const mdl::DiversionInfo& record) {
  return mdl::Contact(mdl::RemoteId(record.party, false)).GetDisplayName();
}

// Boost's format throws when it is given more arguments than the text has placeholders, or when a
// placeholder is malformed; both derive from format_error and end in the raw translation. With the
// name "Reception", "SMS %1% about this call" gives "SMS Reception about this call".
std::wstring AboutTheCallTip(const char* format, const std::wstring& name) {
  try {
    return (boost::wformat(InfoTr(format)) % name).str();
  } catch (const boost::io::format_error&) {
    // A translation that lost its placeholder still says what it does.
    return InfoTr(format);
  }
}

}  // namespace

void LocalCallListItem::BuildInfoMessageLine() {
  infoMessageSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(infoMessageSizer_, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
  infoMessageText_ =
      new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "infoMessageText");
  infoMessageText_->SetForegroundColour(
      ControlLook().GetStyleColour(L"localcalllistitem-metainfo", wxColour(100, 100, 100)));
  infoMessageSizer_->Add(infoMessageText_, 1, wxALIGN_CENTER_VERTICAL);
  ForwardClicks(infoMessageText_);
  // Both tooltips start empty because they name the recipient, who is known only once
  // ShowInfoMessageLine runs.
  infoSmsButton_ = AddButton(infoMessageSizer_, IdInfoSms, L"call_message_sms_small", wxString(),
                             "InfoMessageSmsButton", false);
  infoMailButton_ = AddButton(infoMessageSizer_, IdInfoMail, L"call_message_email_small", wxString(),
                              "InfoMessageEmailButton", false);
  // Hides the text and both buttons together; this has to follow the adding of the line, because a
  // sizer can only hide what it already holds.
  detailsSizer_->Hide(infoMessageSizer_, true);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnInfoSendSmsBtn, this, IdInfoSms);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnInfoSendEMailBtn, this, IdInfoMail);
}

// Outside the CTI path at most one of the two lines carries text: when the button line is used,
// the meta line gets an empty string, which hides it. The channel must be set, as it is read
// without a check.
void LocalCallListItem::UpdateMetaInformation() {
  const CallRowServices services = GetCallRowServices();
  const std::vector<mdl::DiversionInfo> diversions = channel_->GetDiversionInfo();
  const bool messages =
      services.infoMessages && IsUserAttendant(services.queues) && services.infoMessages->IsApiAvailable();
  // A CTI call has its own wording and takes over completely; it is only told whether messages may
  // be offered.
  if (const auto cti = CtiCall()) {
    UpdateCtiMetaInformation(*cti, messages);
    return;
  }
  const auto meta = [this](const std::wstring& text) { ShowMetaLine(text); };
  bool line = false;
  std::wstring name;
  // Without a diversion the order is: a secondary party of the contact, then the initial target if
  // the layout and the setting both allow it, then nothing.
  if (diversions.empty()) {
    mdl::RemoteId secondary;
    const auto contact = channel_->GetContact();
    if (contact && contact->GetSecondaryRemoteId(secondary)) {
      meta(InfoTr("Transferred by: ") + (secondary.IsAnonymous() ? InfoTr("Anonymous") : secondary.ToString()));
    } else if (!initialTargetName_.empty() && targetLayout_ && showTargetSetting_) {
      meta(InfoTr("Target User: ") + initialTargetName_);
    } else {
      meta(std::wstring());
    }
  } else if (!mdl::MayNameDivertingParty(diversions.front())) {
    // Withheld: the row does not say who diverted the call.
    meta(std::wstring());
  } else {
    name = DiverterName(diversions.front());
    // An attendant with the message service available reads the diverter beside the buttons; other
    // users get the same words in the plain meta line.
    line = messages;
    meta(line ? std::wstring() : InfoTr("Diverted by: ") + name);
  }
  // Called with false as well, so that a button line left from an earlier state of the call
  // disappears. In that case the text and the name are not used.
  ShowInfoMessageLine(line, InfoTr("Diverted by: ") + name, name);
}

// The label is set even while the row is collapsed, but the line is shown only for an expanded row
// with some text, so an empty string is the way to remove it.
void LocalCallListItem::ShowMetaLine(const std::wstring& text) {
  metaInfoText_->SetLabel(text);
  metaInfoText_->Show(IsExpanded() && !text.empty());
}

void LocalCallListItem::ShowInfoMessageLine(bool shown, const std::wstring& text, const std::wstring& recipient) {
  // Shown as a whole (recursively), then the buttons one by one.
  detailsSizer_->Show(infoMessageSizer_, shown && IsExpanded(), true);
  // An earlier recipient stays watched after the line is hidden. Its callbacks then do no harm to
  // the layout, as ShowMessageButtons finds the line hidden and stops there.
  if (!shown) return;
  infoMessageText_->SetLabel(text);
  infoSmsButton_->SetToolTip(AboutTheCallTip("SMS %1% about this call", recipient));
  infoMailButton_->SetToolTip(AboutTheCallTip("Email %1% about this call", recipient));
  WatchMessageRecipient();
  ShowMessageButtons();
}

// Keeps the running subscription while the recipient's address is unchanged, so repeated updates
// of the row do not subscribe and fetch again. Having no recipient counts as the empty address.
void LocalCallListItem::WatchMessageRecipient() {
  const auto made = GetInfoMessageContact();
  const std::string address = made ? resip::Data::from(made->GetNameAddr().uri()).str() : std::string();
  if (address == messageRecipientAddress_) return;
  // The two connections go before the contact they listen to, and the old record is cleared with
  // it, so the buttons cannot be judged by the previous recipient's data.
  messageRecipientChanged_.reset();
  messageRecipientPresence_.reset();
  messageRecipientRecord_ = nullptr;
  messageRecipient_.reset();
  // Stored before the check for a missing contact: losing the recipient is remembered too, and the
  // same address coming back later starts a new watch.
  messageRecipientAddress_ = address;
  if (!made) return;
  messageRecipient_ = boost::make_shared<mdl::SubscribingIndividualContact>(made->GetNameAddr(), *made);
  // Their record from the server's contact information, as the message
  // itself will read it.
  InfoMessageManager* messages = GetCallRowServices().infoMessages;
  if (messages && messageRecipient_->GetVcardUrl().empty()) {
    messageRecipient_->SetVcardUrl(messages->BuildVcardUrl(messageRecipient_->GetNumberOrAddress()));
  }
  // Connected before the record is asked for below, so a change reported during that request is
  // not missed.
  messageRecipientChanged_ = messageRecipient_->ConnectOnChanged([this] {
    messageRecipientRecord_ = messageRecipient_->GetContactInfo(mdl::Contact::Full);
    ShowMessageButtons(true);
  });
  if (const auto presentity = messageRecipient_->GetPresentity()) {
    messageRecipientPresence_ = presentity->ConnectOnChanged([this] { ShowMessageButtons(true); });
  }
  // Starts the fetch when no record is cached.
  messageRecipientRecord_ = messageRecipient_->GetContactInfo(mdl::Contact::Full);
}

void LocalCallListItem::ShowMessageButtons(bool relayout) {
  // A nested sizer counts as shown while at least one of its items is. The text therefore keeps
  // the line "shown" even with both buttons hidden, and a later presence change can still bring
  // them in.
  if (!detailsSizer_->IsShown(infoMessageSizer_) || !messageRecipient_) {
    infoMessageSizer_->Show(infoSmsButton_, false);
    infoMessageSizer_->Show(infoMailButton_, false);
    return;
  }
  mdl::ISmsManager* sms = GetCallRowServices().sms;
  const auto presentity = messageRecipient_->GetPresentity();
  const contact_rules::AboutCallMessages about =
      contact_rules::AboutCallMessagesTo(sms && sms->IsRunning(), presentity.get(), messageRecipientRecord_);
  // Compared before the buttons are switched, since afterwards the old state is gone. Only a real
  // change is worth laying out the row and refreshing the list again.
  const bool changed = infoMessageSizer_->IsShown(infoSmsButton_) != (IsExpanded() && about.sms) ||
                       infoMessageSizer_->IsShown(infoMailButton_) != (IsExpanded() && about.email);
  infoMessageSizer_->Show(infoSmsButton_, IsExpanded() && about.sms);
  infoMessageSizer_->Show(infoMailButton_, IsExpanded() && about.email);
  if (!changed || !relayout) return;
  // Their presence or record came after the row was laid out.
  Layout();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
}

// Finds whom a message should go to: the user first called if known, else the diverter. Returns
// null without a channel, without a diversion or when the diverter is withheld; a CTI call uses
// its own lookup.
boost::shared_ptr<mdl::IndividualContact> LocalCallListItem::GetInfoMessageContact() const {
  if (!channel_) return nullptr;
  if (CtiCall()) return GetCtiInfoMessageContact();
  const std::vector<mdl::DiversionInfo> diversions = channel_->GetDiversionInfo();
  if (diversions.empty() || !mdl::MayNameDivertingParty(diversions.front())) return nullptr;
  const resip::NameAddr& party = diversions.front().party;
  mdl::IUserAccount* account = GetCallRowServices().account;
  const std::string target = GetInitialTargetUserId();
  if (target.empty()) {
    return boost::make_shared<mdl::IndividualContact>(account, party, mdl::RemoteId(party, false));
  }
  // The user the call was meant for, named as the diverter was.
  // A full address (a display name in quotes, the address in brackets)
  // reads as it stands; a bare user takes the diverter's host.
  std::string address = target.find('<') != std::string::npos || target.rfind("sip:", 0) == 0 ? target : "sip:" + target;
  // A target "204" has become "sip:204" and now gets "@" and the diverter's host; a target that
  // already contains "@" keeps its own host.
  if (address.find('@') == std::string::npos) address += "@" + party.uri().host().str();
  try {
    const resip::NameAddr user{resip::Data(address)};
    return boost::make_shared<mdl::IndividualContact>(account, user, mdl::RemoteId(party, false));
  } catch (const std::exception& e) {
    // An unreadable target is logged and the diverter is written to instead, so the buttons still
    // have a recipient.
    BLOG_WARNING(brisol::log_channel::gui) << L"The call's first target does not read as an address: "
                                           << brisol::Utf8ToWide(e.what());
    return boost::make_shared<mdl::IndividualContact>(account, party, mdl::RemoteId(party, false));
  }
}

// The recipient is worked out at the click instead of taken from the watched contact. If there is
// none any more, or no message manager, the click is only logged.
void LocalCallListItem::OnInfoSendSmsBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Send SMS about the call";
  InfoMessageManager* messages = GetCallRowServices().infoMessages;
  if (const auto contact = GetInfoMessageContact(); contact && messages) messages->CreateSms(contact, channel_);
}

void LocalCallListItem::OnInfoSendEMailBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Send email about the call";
  InfoMessageManager* messages = GetCallRowServices().infoMessages;
  if (const auto contact = GetInfoMessageContact(); contact && messages) messages->CreateEmail(contact, channel_);
}

}  // namespace gui
