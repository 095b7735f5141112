// The call row's card of the caller: a "Details" line with its chevron and,
// opened, the caller's record as label and value lines (title, company,
// numbers, e-mail, address). The record is the call's contact's when the
// engine has one, else the vCard the server keeps of a colleague (a caller
// on the configuration's domain, asked once per row), else the address
// book's match of the caller's number. Its numbers are links, as on the
// contact rows' cards.
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "calls/info_messages/info_message_text.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "contacts/contact_list/contact_card.h"
#include "contacts/contact_list/contact_dialling.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/icontact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"
#include "ui/lists/list_window.h"

namespace gui {

// Creates the header and the empty card below it, both hidden; UpdateContactDetails fills and
// shows them. It must run before that method has any effect, as the sizer's existence is its test.
void LocalCallListItem::BuildContactDetails() {
  chevronBitmaps_ = {ScreenPicture(*this, L"chevron_up.png"), ScreenPicture(*this, L"chevron_down.png")};
  // The chevron's width plus its left border of 5 and the title's left border of 5, so the card's
  // lines start under the title's text: a chevron 16 wide gives an indent of 26.
  const int indent = chevronBitmaps_[0].GetWidth() + 10;
  contactDetailsHeaderSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(contactDetailsHeaderSizer_, 0, wxEXPAND);
  contactDetailsChevron_ = new wxStaticBitmap(this, wxID_ANY, chevronBitmaps_[0], wxDefaultPosition, wxDefaultSize, 0,
                                              "ContactDetailsChevron");
  contactDetailsHeaderSizer_->Add(contactDetailsChevron_, 0, wxTOP | wxBOTTOM | wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
  // A stop of the row's buttons (the arrows reach it; Return or Space
  // opens it), in the row's text colour.
  auto* title = new LinkButton(this, _("Details"));
  title->SetName("ContactDetailsTitle");
  title->SetNormalColour(GetForegroundColour());
  title->SetHoverColour(GetForegroundColour());
  title->ConnectClicked([this] { ExpandContactDetails(!contactDetailsOpen_); });
  SetAccessibleState(*title, AccessibleState::Expandable, true);
  contactDetailsTitle_ = title;
  contactDetailsHeaderSizer_->Add(title, 0, wxLEFT | wxRIGHT | wxALIGN_CENTRE_VERTICAL, 5);
  contactDetailsHeaderSizer_->AddStretchSpacer(1);
  // The bitmap is not a button, so it needs its own mouse binding to act like the title beside it.
  contactDetailsChevron_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { ExpandContactDetails(!contactDetailsOpen_); });
  contactDetailsSizer_ = new wxBoxSizer(wxVERTICAL);
  detailsSizer_->Add(contactDetailsSizer_, 0, wxEXPAND | wxLEFT | wxRIGHT, indent);
  detailsSizer_->Show(contactDetailsHeaderSizer_, false, true);
  detailsSizer_->Show(contactDetailsSizer_, false, true);
}

// Picks the first source that has a record: the contact, then the fetched vCard, then the address
// book match. An anonymous contact is skipped, and so is one without a record. The result is
// borrowed, may be null, and must not be kept and read after its source is replaced.
const mdl::ContactInfo* LocalCallListItem::GetCallerRecord() const {
  const auto contact = channel_ ? channel_->GetContact() : nullptr;
  if (contact && !contact->GetRemoteId().IsAnonymous()) {
    if (const mdl::ContactInfo* record = contact->GetContactInfo()) return record;
  }
  if (callerVcard_) return callerVcard_.get();
  return localContactMatch_.get();
}

// Called on each update of the card, so it has to be cheap and repeatable. Returns above the flag
// leave it unset, which lets a later update try again once the contact, the account or the domain
// is known.
void LocalCallListItem::RequestCallerVcard() {
  if (callerVcardAsked_ || !channel_) return;
  const CallRowServices services = GetCallRowServices();
  const auto contact = channel_->GetContact();
  if (!contact || contact->GetRemoteId().IsAnonymous() || !services.account || !services.settings) return;
  const auto remote = services.account->GetRemoteSettings();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  const std::wstring address = contact->GetAddress();
  const std::size_t at = address.rfind(L'@');
  // Only a colleague: the server knows nobody outside its domain, and an
  // outside caller's address is not the server's business.
  if (domain.empty() || at == std::wstring::npos || address.substr(at + 1) != domain ||
      !brisol::IsValidEmailAddress(address)) {
    return;
  }
  // Set before the address is built and the fetch begins, so an empty URL or a failed fetch is not
  // tried again for this row.
  callerVcardAsked_ = true;
  mdl::IUserTicketManager* tickets = services.account->GetUserTicketManager();
  const std::wstring ticket = tickets ? tickets->GetTicket(mdl::TicketContact) : std::wstring();
  const std::wstring url =
      BuildInfoMessageVcardUrl(services.settings->GetString(L"/server/address", L""), domain, address, ticket);
  if (url.empty()) return;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Fetch the caller's vCard for call " << channel_->GetId();
  callerVcardFetcher_ = mdl::HttpVcardFetcher::Begin(
      *services.account, url, [this](long result) { OnCallerVcard(result); }, callerVcardConnection_);
}

// A fetch that yields no record leaves callerVcard_ as it was, and GetCallerRecord goes on to the
// address book's match.
void LocalCallListItem::OnCallerVcard(long result) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle the caller's vCard: " << result;
  if (callerVcardFetcher_) {
    if (std::unique_ptr<mdl::ContactInfo> record = callerVcardFetcher_->TakeRecord(result)) {
      callerVcard_ = std::move(record);
    }
  }
  // Not inside its own signal: on the next turn of the loop.
  CallAfter([this] {
    // The connection goes first, so the row no longer listens when the fetcher is destroyed.
    callerVcardConnection_.reset();
    callerVcardFetcher_.reset();
  });
  if (callerVcard_) UpdateGUI();
}

// Brings the card in line with the best record at hand: asks for the vCard if that is still due,
// rebuilds the lines if needed, then decides what is visible.
void LocalCallListItem::UpdateContactDetails() {
  if (!contactDetailsSizer_) return;
  RequestCallerVcard();
  const mdl::ContactInfo* record = GetCallerRecord();
  const std::vector<ContactCard::Line> card = ContactCard::LinesOf(record);
  std::vector<std::pair<std::wstring, std::wstring>> lines;
  for (const ContactCard::Line& line : card) lines.emplace_back(line.label, line.value);
  // A record that gives no lines counts as no record, so the header never opens onto an empty
  // card.
  const bool known = record && !lines.empty();
  // Both the record's address and its text are compared: the same object may have been filled in
  // since, and another object may carry the same text.
  if (known && (record != contactCardRecord_ || lines != contactCardLines_)) {
    // Made again only when what it reads changed.
    contactDetailsSizer_->Clear(true);
    // Two columns, with gaps of 2 between rows and 12 between columns. Each line must add exactly
    // two cells, a label and a value, or all later pairs would shift.
    auto* grid = new wxFlexGridSizer(2, 2, 12);
    const wxColour header = ControlLook().GetStyleColour(L"localcalllistitem-vcard-header", wxColour(150, 150, 150));
    for (const ContactCard::Line& line : card) {
      auto* name = new wxStaticText(this, wxID_ANY, line.label + L":", wxDefaultPosition, wxDefaultSize, 0,
                                    "ContactDetailsLabel");
      name->SetForegroundColour(header);
      grid->Add(name, 0, wxALIGN_CENTRE_VERTICAL);
      // Labels and plain values pass their clicks on, whereas a number's link keeps its own click
      // for dialling.
      ForwardClicks(name);
      if (line.callable) {
        auto* link = new LinkButton(this, line.value);
        link->SetName("ContactDetailsNumber");
        link->SetToolTip(_("Call this number"));
        link->SetBackgroundColour(GetBackgroundColour());
        // The number is captured by value because the card's lines are local and gone by the time
        // of a click.
        link->ConnectClicked([this, number = line.value] { OnCardNumber(number); });
        grid->Add(link, 0, wxALIGN_CENTRE_VERTICAL);
        continue;
      }
      auto* text =
          new wxStaticText(this, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, 0, "ContactDetailsValue");
      text->SetForegroundColour(*wxBLACK);
      grid->Add(text, 0, wxALIGN_CENTRE_VERTICAL);
      ForwardClicks(text);
    }
    // The row's last line: 5 pixels below it, as below any.
    contactDetailsSizer_->Add(grid, 0, wxEXPAND | wxBOTTOM, 5);
  }
  // Kept to compare with on the next update, and as the sign for ExpandContactDetails that there
  // is something to open. It is not dereferenced here.
  contactCardRecord_ = known ? record : nullptr;
  contactCardLines_ = known ? lines : decltype(lines)();
  // Without a record the card is emptied and closed, so a record that arrives later starts with
  // its header closed.
  if (!known) {
    contactDetailsSizer_->Clear(true);
    contactDetailsOpen_ = false;
    contactDetailsChevron_->SetBitmap(chevronBitmaps_[0]);
  }
  detailsSizer_->Show(contactDetailsHeaderSizer_, known && IsExpanded(), true);
  // The card needs the record, its own open flag and an expanded row. The flag is not cleared when
  // the row collapses, so an open card comes back when the row is expanded again.
  detailsSizer_->Show(contactDetailsSizer_, known && contactDetailsOpen_ && IsExpanded(), true);
}

void LocalCallListItem::OnCardNumber(const std::wstring& number) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on number " << number;
  const auto contact = channel_ ? channel_->GetContact() : nullptr;
  // A number written without a host is the caller's server's.
  const std::wstring address = contact ? contact->GetAddress() : std::wstring();
  const std::size_t at = address.rfind(L'@');
  const std::wstring host = at == std::wstring::npos ? std::wstring() : address.substr(at + 1);
  const mdl::ContactInfo* record = GetCallerRecord();
  // The record's display name is preferred; an empty one falls back to the name the row has for
  // the caller.
  const std::wstring name = record && !record->displayName.empty() ? record->displayName : CallerName();
  const CallRowServices services = GetCallRowServices();
  contact_dialling::CallOrTransferToNumber(number, host, name, services.appStateManager, nullptr,
                                           services.callManager);
}

// Serves the title and the chevron alike. A request to open is refused while there is no record,
// so the flag, picture and accessible state all follow the outcome and not the request.
void LocalCallListItem::ExpandContactDetails(bool open) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Expand/Collapse contact details";
  contactDetailsOpen_ = open && contactCardRecord_ != nullptr;
  // Picture 0 is the closed state and picture 1 the open one, the same order in which
  // BuildContactDetails loads them.
  contactDetailsChevron_->SetBitmap(chevronBitmaps_[contactDetailsOpen_ ? 1 : 0]);
  if (contactDetailsTitle_) SetAccessibleState(*contactDetailsTitle_, AccessibleState::Expanded, contactDetailsOpen_);
  detailsSizer_->Show(contactDetailsSizer_, contactDetailsOpen_ && IsExpanded(), true);
  wxWindowUpdateLocker freeze(this);
  Layout();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
}

// Both levels are asked, because the card's own state says nothing about the details area around
// it. wxSizer counts a nested sizer as shown when at least one of its items is, so an empty card
// reports false.
bool LocalCallListItem::IsContactDetailsShown() const {
  return GetSizer()->IsShown(detailsSizer_) && detailsSizer_->IsShown(contactDetailsSizer_);
}

// True for a closed card as well, as long as its header line can be seen.
bool LocalCallListItem::IsContactDetailsHeaderShown() const {
  return GetSizer()->IsShown(detailsSizer_) && detailsSizer_->IsShown(contactDetailsHeaderSizer_);
}

}  // namespace gui
