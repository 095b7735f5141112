/*
 * Shows who a call is with: photo, name, presence, note and a card of numbers to call. Init takes
 * the address once and starts two separate requests. The server contact's answer fetches the photo
 * and connects to the party's presence, and a presence change asks for the server contact again;
 * the vCard's answer fills in the name and the card. After changes to the card, the presence or
 * the dialogs, the delegate is told last, once the layout is done. Answers can arrive after the
 * panel is gone, so callbacks check alive_ or hang on a connection the destructor drops.
 */
#include "calls/target_info/target_info_panel.h"

#include <algorithm>
#include <regex>

#include <boost/signals2/connection.hpp>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "calls/info_messages/info_message_text.h"
#include "contacts/contact_list/contact_card.h"
#include "contacts/contact_list/contact_dialling.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/icall_manager.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/subscribe_cache.h"
#include "engine/contactmanager/icontact_manager.h"
#include "engine/http/http_request.h"
#include "engine/iapp_state_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "presence/presence_setter/presence_setter.h"
#include "ui/base/translate.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/text_edit_control.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/presence_look/activity_menu.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

namespace {

// ShowPhoto scales each picture to a square of this side, whatever its proportions.
constexpr int kAvatarSize = 48;
// The card grows a call row by at most this much (DIP); a longer card
// scrolls, so that the row's buttons under it stay within the calls pane.
constexpr int kCardMaxHeight = 96;

}  // namespace

TargetInfoPanel::TargetInfoPanel(wxWindow* parent, TargetInfoPanelDelegate* delegate,
                                 const TargetInfoServices& services, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "TargetInfoPanel"), delegate_(delegate), services_(services) {
  panelSizer_ = new wxBoxSizer(wxVERTICAL);
  SetSizer(panelSizer_);
  headerSizer_ = new wxBoxSizer(wxHORIZONTAL);
  panelSizer_->Add(headerSizer_, 0, wxEXPAND);
  panelSizer_->AddSpacer(10);
  cardPane_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxVSCROLL | wxNO_BORDER | wxTAB_TRAVERSAL, "TargetCard");
  // A horizontal rate of 0 means the card scrolls only up and down; FitCardPane therefore has to
  // give it its full width.
  cardPane_->SetScrollRate(0, 5);
  cardSizer_ = new wxFlexGridSizer(2, wxSize(12, 2));
  cardPane_->SetSizer(cardSizer_);
  // The empty card takes no room until FitCardPane sets a real minimum.
  cardPane_->SetMinSize(wxSize(0, 0));
  panelSizer_->Add(cardPane_, 1, wxEXPAND);

  auto* line = new wxBoxSizer(wxHORIZONTAL);
  headerSizer_->Add(line, 1);
  auto* photoBox = new wxBoxSizer(wxHORIZONTAL);
  line->Add(photoBox, 0, wxALIGN_CENTRE_VERTICAL);
  photoBitmap_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "photo");
  photoBox->Add(photoBitmap_, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 3);
  presenceBitmap_ = new wxStaticBitmap(this, wxID_ANY, ScreenPicture(*this, L"empty_18x18.png"), wxDefaultPosition,
                                       wxDefaultSize, 0, "presence");
  presenceBitmap_->SetMinSize(wxSize(20, 20));
  photoBox->Add(presenceBitmap_, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 3);
  auto* details = new wxBoxSizer(wxHORIZONTAL);
  line->Add(details, 1, wxALIGN_CENTRE_VERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  details->Add(column, 1, wxEXPAND);
  nameText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "name");
  column->Add(nameText_, 1, wxEXPAND);
  statusText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "status");
  column->Add(statusText_, 1, wxEXPAND);
  noteText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "note");
  noteText_->SetForegroundColour(wxColour(100, 100, 100));
  column->Add(noteText_, 1, wxEXPAND);
  // Where the party's presence lets the user change the note, the note is
  // a field; Enter or leaving it sends it.
  noteEdit_ = new TextEditControl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                  "TextEditControl");
  noteEdit_->SetUserFlag(false);
  noteEdit_->SetHintText(wxString());
  noteEdit_->SetForegroundColour(noteText_->GetForegroundColour());
  noteEdit_->Hide();
  column->Add(noteEdit_, 1, wxEXPAND);
  noteEdited_ = noteEdit_->ConnectTextChanged([this](std::wstring text) { OnNoteEdited(text); });
  // With no photo data yet this puts up the default picture.
  ShowPhoto();
  // The header stays hidden until Init has an address it accepts.
  panelSizer_->Show(headerSizer_, false, true);
}

TargetInfoPanel::~TargetInfoPanel() {
  *alive_ = false;
  // By now alive_ is false, so a late server contact or photo answer returns before it touches the
  // panel. The handles and connections are then dropped one by one, before the members they report
  // to are destroyed.
  noteEdited_.reset();
  serverContactRequest_.reset();
  photoRequest_.reset();
  presenceConnections_.clear();
  // Contact before cache: the contact may have come from ownCache_, so the cache has to outlive
  // it.
  contact_.reset();
  ownCache_.reset();
  // Connection before fetcher, so that the fetcher cannot report to the panel while it is being
  // destroyed.
  vcardConnection_.reset();
  vcardFetcher_.reset();
}

// Takes the last non-empty text in double quotes: "Ann" <sip:ann@host> gives Ann. Without quotes
// the result is empty, and Init then leaves partyName_ alone.
std::wstring TargetInfoPanel::PartyNameOf(const std::string& address) {
  std::wstring name;
  static const std::regex quoted("\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(address.begin(), address.end(), quoted); it != std::sregex_iterator(); ++it) {
    name = brisol::Utf8ToWide((*it)[1].str());
  }
  return name;
}

// Cuts everything up to and including the first "sip:", then strips angle brackets and white space
// from the end. "Ann" <sip:ann@host> becomes ann@host> and then ann@host; text without the scheme
// only loses its tail.
std::wstring TargetInfoPanel::PartyAddressOf(const std::string& address) {
  std::wstring text = brisol::Utf8ToWide(address);
  const std::size_t scheme = text.find(L"sip:");
  if (scheme != std::wstring::npos) text.erase(0, scheme + 4);
  while (!text.empty() && (text.back() == L'<' || text.back() == L'>' || std::iswspace(text.back()))) text.pop_back();
  return text;
}

std::wstring TargetInfoPanel::BuildVcardUrl(const std::wstring& address) const {
  // An empty result tells FetchVcardForCid to send nothing. Missing remote settings or tickets do
  // not stop the request; they go into it as empty text.
  if (address.empty() || !services_.account || !services_.settings) return {};
  const auto remote = services_.account->GetRemoteSettings();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  mdl::IUserTicketManager* tickets = services_.account->GetUserTicketManager();
  // The ticket manager answers the activation's ticket itself while the
  // device is activated.
  const std::wstring ticket = tickets ? tickets->GetTicket(mdl::TicketContact) : std::wstring();
  return BuildInfoMessageVcardUrl(services_.settings->GetString(L"/server/address"), domain, address, ticket);
}

std::wstring TargetInfoPanel::BuildPhotoUrl(const std::wstring& id, const std::wstring& version) const {
  // The version is part of the result, which also serves as the key in the vCard cache, so a new
  // picture is not answered with the old one's bytes.
  if (id.empty() || version.empty() || !services_.settings) return {};
  return services_.settings->GetString(L"/server/address") + L"/vozerudiv/userphoto?id=" + brisol::UrlEscape(id, true) +
         L"&ver=" + brisol::UrlEscape(version, true);
}

void TargetInfoPanel::Init(const std::string& address) {
  // Only the first call counts, even if its address was too short to show the header.
  if (initialized_) return;
  initialized_ = true;
  const std::wstring name = PartyNameOf(address);
  if (!name.empty()) partyName_ = name;
  const std::wstring party = PartyAddressOf(address);
  // A party of five characters or fewer is looked up below but not kept: 12345 leaves
  // partyAddress_ empty and the header hidden, while 123456 is kept and shows it.
  if (party.size() > 5) partyAddress_ = party;
  RequestServerContact(party);
  FetchVcardForCid(party);
  if (!partyAddress_.empty()) {
    contactInfo_.reset();
    panelSizer_->Show(headerSizer_, true, true);
    // Only one of the note's two forms, whatever showing the line did.
    UpdateNote();
    Layout();
    BLOG_DEBUG(brisol::log_channel::gui) << L"TargetInfoPanel initialized for " << partyName_ << L"/" << party;
  }
}

void TargetInfoPanel::RequestServerContact(const std::wstring& address) {
  mdl::contact::IContactManager* contacts = services_.account ? services_.account->GetContactManager() : nullptr;
  if (!contacts || address.empty()) return;
  // The callback holds the flag weakly: it neither keeps it alive nor uses the panel once the flag
  // is false or gone.
  std::weak_ptr<bool> alive = alive_;
  serverContactRequest_ = contacts->GetServerContact(
      address, [this, alive](long status, boost::shared_ptr<mdl::contact::ServerContactDocument> document) {
        if (alive.lock() && *alive.lock()) OnGetServerContactDone(status, document);
      });
}

void TargetInfoPanel::FetchVcardForCid(const std::wstring& address) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Fetch Vcard for " << address;
  const std::wstring url = BuildVcardUrl(address);
  // The old connection goes before the old fetcher, so that a replaced fetch cannot report as it
  // is destroyed.
  vcardConnection_.reset();
  vcardFetcher_.reset();
  if (url.empty() || !services_.account) return;
  // This callback has no alive flag; it is tied to vcardConnection_, which the destructor drops.
  vcardFetcher_ = mdl::HttpVcardFetcher::Begin(
      *services_.account, url, [this](long result) { OnvCardGetFinished(result); }, vcardConnection_);
}

void TargetInfoPanel::OnvCardGetFinished(long result) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle VCard Get Finished. Result=" << result;
  // Any status from 200 to 299 counts as success; others leave the card as it was. The fetcher is
  // tested too, because the response is read from it.
  if (result >= 200 && result < 300 && vcardFetcher_) {
    // A vCard that does not read changes nothing (the reader logs it).
    if (auto record = mdl::HttpVcardFetcher::ConvertToContactInfo(vcardFetcher_->GetResponse())) {
      contactInfo_ = std::move(record);
      OnContactInfoUpdated();
    }
  }
  // Deleting the fetcher inside its own signal: later, on the loop.
  CallAfter([this] {
    vcardConnection_.reset();
    vcardFetcher_.reset();
  });
}

void TargetInfoPanel::OnContactInfoUpdated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Contact Info updated";
  if (!contactInfo_) return;
  wxWindowUpdateLocker freeze(this);
  std::wstring name = contactInfo_->displayName;
  // First and last name serve only as a pair: Ann and Lee give "Ann Lee", but Ann alone ends up as
  // "unknown" when there is no display name.
  if (name.empty() && !contactInfo_->firstName.empty() && !contactInfo_->lastName.empty()) {
    name = contactInfo_->firstName + L" " + contactInfo_->lastName;
  }
  nameText_->SetLabel(name.empty() ? Tr("unknown") : name);
  // Clear(true) also destroys the row windows, so the link pointers kept in numberLinks_ have to
  // go with them.
  cardSizer_->Clear(true);
  numberLinks_.clear();
  const wxColour header(150, 150, 150);
  mdl::labels::IPhoneLabelManager* labels = services_.account ? services_.account->GetPhoneLabelManager() : nullptr;
  // Each line must add exactly two items, label and value, or the later rows slip a column in the
  // two-column sizer. A callable value becomes a link instead of a text, hence the continue.
  for (const ContactCard::Line& line : ContactCard::LinesOf(contactInfo_.get(), labels)) {
    auto* label =
        new wxStaticText(cardPane_, wxID_ANY, line.label + L":", wxDefaultPosition, wxDefaultSize, 0, "label");
    label->SetForegroundColour(header);
    cardSizer_->Add(label, 0, wxALIGN_CENTRE_VERTICAL);
    if (line.callable) {
      auto* link = new LinkButton(cardPane_, line.value);
      link->SetName("number");
      link->SetToolTip(_("Call this number"));
      link->SetBackgroundColour(GetBackgroundColour());
      // The link needs its own copy, since the lines exist only for this loop and the click comes
      // later.
      const std::wstring number = line.value;
      link->ConnectClicked([this, number] { OnNumber(number); });
      numberLinks_.push_back(link);
      cardSizer_->Add(link, 0, wxALIGN_CENTRE_VERTICAL);
      continue;
    }
    auto* value = new wxStaticText(cardPane_, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, 0, "value");
    value->SetForegroundColour(*wxBLACK);
    cardSizer_->Add(value, 0, wxALIGN_CENTRE_VERTICAL);
  }
  cardShown_ = true;
  // After the rows are in, as it measures them, and before Layout, which uses the sizes it sets.
  FitCardPane();
  Layout();
  if (delegate_) delegate_->OnTargetInfoPanelUpdated(this);
}

void TargetInfoPanel::OnGetServerContactDone(long status,
                                             const boost::shared_ptr<mdl::contact::ServerContactDocument>& document) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Get Server Contact Done. ResponseCode=" << status;
  if (status == 200 && document) {
    // The photo again only when the server's picture changed.
    if (!serverContact_ || serverContact_->GetImage() != document->GetImage()) {
      FetchContactImage(document->GetId(), document->GetImage());
    }
    serverContact_ = document;
  }
  // Reached whatever the status was, so a failed lookup still gets presence. Connections are made
  // once: later answers stop here, as does an address that is not of the name@host form.
  if (!presenceConnections_.empty() || !brisol::IsValidEmailAddress(partyAddress_)) return;
  if (!contact_) {
    mdl::ISubscribingContactsCache* cache = services_.contacts;
    // Without a cache from the services the panel makes its own, and keeps it in ownCache_ because
    // the contact depends on it.
    if (!cache) {
      mdl::ITimerSource& timers = services_.timers ? *services_.timers : mdl::GlibTimerSource();
      ownCache_ = std::make_unique<mdl::SubscribeCacheImpl>(timers);
      cache = ownCache_.get();
    }
    // An address that makes no identity gets no presence.
    contact_ = mdl::GetContactByAddress(*cache, services_.account, L"sip:" + partyAddress_);
  }
  if (!contact_) return;
  if (const auto presentity = contact_->GetPresentity()) {
    presenceConnections_.push_back(presentity->ConnectOnChanged([this] { OnPresenceUpdated(); }));
  }
  presenceConnections_.push_back(contact_->ConnectOnChanged([this] { OnPresenceUpdated(); }));
  // The party's calls come from a subscription to its dialogs, which this
  // starts.
  presenceConnections_.push_back(contact_->ConnectOnDialogsChanged([this] { OnDialogsChanged(); }));
  // The signals tell only of later changes, so the present state is shown by hand. This can ask
  // for the server contact once more; that answer ends at the presenceConnections_ test above, so
  // the two do not chase each other.
  OnPresenceUpdated();
}

// Dialogs matter only to the in-call look, so the note is left alone and the server is not asked
// again.
void TargetInfoPanel::OnDialogsChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Dialogs Changed for " << partyAddress_;
  wxWindowUpdateLocker freeze(this);
  UpdatePresence();
  Layout();
  if (delegate_) delegate_->OnTargetInfoPanelUpdated(this);
}

void TargetInfoPanel::OnPresenceUpdated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Presence Updated";
  wxWindowUpdateLocker freeze(this);
  if (contact_ && contact_->GetPresentity()) {
    // A changed presence may come with a changed picture.
    RequestServerContact(partyAddress_);
  }
  UpdateNote();
  UpdatePresence();
  Refresh();
  Layout();
  if (delegate_) delegate_->OnTargetInfoPanelUpdated(this);
}

void TargetInfoPanel::UpdatePresence() {
  const auto presentity = contact_ ? contact_->GetPresentity() : nullptr;
  const auto remote = services_.account ? services_.account->GetRemoteSettings() : nullptr;
  // Handed to LookOfPresence beside the presentity, so the icon and the text can reflect a call in
  // progress.
  const bool inCall = contact_ && contact_->HasActiveDialogs();
  const PresenceLook look = LookOfPresence(presentity, inCall, remote.get(), services_.settings);
  presenceIcon_ = look.statusIcon;
  presenceBitmap_->SetBitmap(ScreenPicture(*this, look.statusIcon));
  statusText_->SetLabel(look.text);
  statusText_->Refresh();
}

void TargetInfoPanel::UpdateNote() {
  // Init calls this before there is a contact. The note is then empty and not editable, which
  // shows the plain text and hides the field.
  const auto presentity = contact_ ? contact_->GetPresentity() : nullptr;
  const std::wstring note = presentity ? presentity->GetNote() : std::wstring();
  // The account is required as well, because OnNoteEdited cannot send a note without one.
  const bool editable = presentity && presentity->IsNoteUpdateAllowed() && services_.account;
  // SetLabelText shows an ampersand in the note as it is, where SetLabel would take it for a
  // mnemonic mark.
  noteText_->SetLabelText(note);
  noteText_->Show(!editable);
  noteEdit_->Show(editable);
  noteEdit_->SetEditable(editable);
  noteEdit_->SetHintText(editable ? _("<Enter note>") : wxString());
  noteEdit_->SetUnfocusedText(editable ? _("Click to change this person's note") : wxString());
  // What the user is typing stays until they commit it.
  if (editable && wxWindow::FindFocus() != noteEdit_) noteEdit_->ChangeValue(note);
}

void TargetInfoPanel::OnNoteEdited(const std::wstring& note) {
  const auto presentity = contact_ ? contact_->GetPresentity() : nullptr;
  // The right may have gone while the user typed.
  if (!presentity || !presentity->IsNoteUpdateAllowed()) return;
  if (!services_.account) return;
  // Its refusals are notices in the program's live aid panel.
  if (!presenceSetter_) {
    presenceSetter_ = std::make_unique<PresenceSetter>(*services_.account, mdl::LiveAidManager::GetShared());
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Note of " << partyAddress_ << L" edited to " << note;
  // Starts from the party's current presence and replaces only the note, so that editing it does
  // not ask for another status.
  PresenceRequest request = PresenceAsItStands(*presentity);
  request.note = note;
  presenceSetter_->SetPresence(ActivityContact{presentity, partyAddress_, {}}, request);
}

void TargetInfoPanel::OnNumber(const std::wstring& number) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on number " << number;
  // A number written without a host is the party's server's.
  const std::size_t at = partyAddress_.find(L'@');
  const std::wstring host = at == std::wstring::npos ? std::wstring() : partyAddress_.substr(at + 1);
  // The card's display name is preferred; until a vCard has been read, the name from the address
  // given to Init stands in.
  const std::wstring name = contactInfo_ && !contactInfo_->displayName.empty() ? contactInfo_->displayName : partyName_;
  contact_dialling::CallOrTransferToNumber(number, host, name, services_.appState, services_.mainView,
                                           services_.calls);
}

// With a bound of 96 pixels, a card 60 high stays at 60 without a bar, and one 200 high is held at
// 96 and scrolls. A card of exactly 96 still fits.
void TargetInfoPanel::FitCardPane() {
  const wxSize full = cardSizer_->CalcMin();
  const int bound = FromDIP(kCardMaxHeight);
  const bool scrolled = full.y > bound;
  const int bar = scrolled ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, cardPane_) : 0;
  const int height = std::min(full.y, bound);
  // Held at that height even where the panel's owner gives it more room.
  cardPane_->SetMaxSize(wxSize(-1, height));
  // The bar's width is added so that it does not cover the ends of the numbers. GetMetric can
  // answer -1 for a metric the platform lacks, which must not make the pane narrower.
  cardPane_->SetMinSize(wxSize(full.x + std::max(bar, 0), height));
  // Tells the scrolled window the full size of its contents, from which it works out the scroll
  // range.
  cardPane_->FitInside();
}

void TargetInfoPanel::FetchContactImage(const std::wstring& id, const std::wstring& version) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Fetch image for contact " << id;
  const std::wstring url = BuildPhotoUrl(id, version);
  if (url.empty() || !services_.account) return;
  if (mdl::IVcardCache* cache = services_.account->GetVcardCache()) {
    // A cached picture is shown at once and no request is sent. A changed version makes another
    // key and so misses the cache.
    std::string cached = cache->ReadImage(partyAddress_, url);
    if (!cached.empty()) {
      photoData_ = std::move(cached);
      ShowPhoto();
      return;
    }
  }
  std::weak_ptr<bool> alive = alive_;
  // An older photo request is given up before its successor is made, so that an exception below
  // leaves none stored.
  photoRequest_.reset();
  try {
    auto request = std::make_unique<mdl::MemHttpRequest>(
        *services_.account, url,
        [this, alive, url](long code) {
          if (alive.lock() && *alive.lock()) OnImageGetSuccess(code, url);
        },
        [this, alive](int transfer, long code) {
          if (alive.lock() && *alive.lock()) OnImageGetFailure(transfer, code);
        });
    request->Get();
    // Stored only once Get has returned: if it throws, the request dies with this scope and the
    // picture on show stays.
    photoRequest_ = std::move(request);
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "No photo request: " << e.what();
  }
}

void TargetInfoPanel::OnImageGetSuccess(long code, const std::wstring& url) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Image Get Success. " << url << L".ResponseCode = " << code;
  // Takes its own copy of the bytes, as the request is released soon after. With no request stored
  // the data is empty and the default picture appears.
  photoData_ = photoRequest_ ? photoRequest_->GetResponse() : std::string();
  if (mdl::IVcardCache* cache = services_.account ? services_.account->GetVcardCache() : nullptr) {
    // An empty answer is not cached, or it would stand in for the photo later.
    if (!photoData_.empty()) cache->WriteImage(partyAddress_, url, photoData_);
  }
  // Released on the loop: the request is still reporting.
  CallAfter([this] { photoRequest_.reset(); });
  ShowPhoto();
}

void TargetInfoPanel::OnImageGetFailure(int, long code) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Image Get Failure. ResponseCode=" << code;
  // A failed fetch also drops an earlier photo: ShowPhoto then falls back to the default picture.
  photoData_.clear();
  CallAfter([this] { photoRequest_.reset(); });
  ShowPhoto();
}

void TargetInfoPanel::ShowPhoto() {
  wxImage image;
  if (!photoData_.empty()) {
    // The stream reads straight from photoData_ without copying, so the string must not change
    // until LoadFile is done.
    wxMemoryInputStream bytes(photoData_.data(), photoData_.size());
    // Whatever the server sends (JPEG as a rule); what does not read is
    // the default picture.
    wxLogNull quiet;
    if (!image.LoadFile(bytes, wxBITMAP_TYPE_ANY) || !image.IsOk()) {
      // Bytes that do not read are dropped, so a later call does not try them again.
      photoData_.clear();
      image = wxImage();
    }
  }
  // Reached both without data and after a failed read.
  if (!image.IsOk()) image = ScreenPicture(*this, L"avatar_user.png").ConvertToImage();
  // If the default picture does not load either, avatar_ keeps what it had.
  if (image.IsOk()) avatar_ = wxBitmap(image.Scale(kAvatarSize, kAvatarSize, wxIMAGE_QUALITY_HIGH));
  photoBitmap_->SetBitmap(avatar_);
}

bool TargetInfoPanel::SetBackgroundColour(const wxColour& colour) {
  wxWindowUpdateLocker freeze(this);
  for (wxWindow* child : GetChildren()) child->SetBackgroundColour(colour);
  // GetChildren gives direct children only, and the card's rows belong to cardPane_, so they need
  // a loop of their own.
  for (wxWindow* child : cardPane_->GetChildren()) child->SetBackgroundColour(colour);
  // The note field reads as the panel's text until hovered or focused.
  noteEdit_->SetNormalBackgroundColour(colour);
  noteEdit_->SetHoverBackgroundColour(MixColours(colour, 15));
  noteEdit_->SetFocusBackgroundColour(MixColours(colour, 15));
  return wxPanel::SetBackgroundColour(colour);
}

// False until Init has been given an address it keeps.
bool TargetInfoPanel::IsHeaderShown() const { return panelSizer_->IsShown(headerSizer_); }

// Texts come in sizer order, label then value for each line, with the label's colon included:
// "Work:" and then "1234". The list is empty until a vCard has filled the card.
std::vector<std::wstring> TargetInfoPanel::GetCardTexts() const {
  std::vector<std::wstring> texts;
  for (const wxSizerItem* item : cardSizer_->GetChildren()) {
    // The numbers' links too: their labels are the numbers.
    if (const wxWindow* window = item->GetWindow()) texts.push_back(window->GetLabel().ToStdWstring());
  }
  return texts;
}

}  // namespace gui
