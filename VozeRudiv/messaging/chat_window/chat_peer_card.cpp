/*
 * Builds and updates the head of a chat window from a contact, its presence and the optional
 * functions in ChatServices. The constructor lays out the name and address, BuildHeader adds the
 * presence line with its buttons, and UpdatePresence then fills that line and runs again whenever
 * the contact's calls or the presence change. A click on the chevron goes through ToggleDetails
 * and ShowDetails to MakeDetails, which builds the details pane on the first opening that finds a
 * contact record. The flag expanded_ holds what the user asked for, while details_ tells whether
 * the pane exists yet.
 */
#include "messaging/chat_window/chat_peer_card.h"

#include <stdexcept>

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contacts/contact_list/contact_card.h"
#include "engine/contact/contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

namespace {

constexpr const wchar_t* kNoPresence = L"empty_18x18.png";
// The details pane is small: the conversation stays the window's body.
constexpr int kDetailsHeight = 120;

// A picture the program has; one it lacks is no reason for a chat window
// not to open.
wxBitmap PictureOr(const wxWindow& window, const std::wstring& name, const std::wstring& fallback) {
  try {
    return ScreenPicture(window, name);
  } catch (const std::invalid_argument&) {
    // The fallback picture can be missing as well. An invalid bitmap is then returned, so callers
    // never see the exception.
    try {
      return ScreenPicture(window, fallback);
    } catch (const std::invalid_argument&) {
      return wxBitmap();
    }
  }
}

wxBitmapButtonEx* HeaderButton(wxWindow* parent, const std::wstring& base, const wxString& tip, const char* name) {
  auto* button = new wxBitmapButtonEx(parent, wxID_ANY, PictureOr(*parent, base + L"_n.png", kNoPresence),
                                      wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, name);
  // The button is created with the base name plus "_n.png", but SetBitmapName takes the bare base
  // name: "sms_small" here, "sms_small_n.png" above.
  button->SetBitmapName(base);
  button->SetToolTip(tip);
  return button;
}

}  // namespace

ChatPeerCard::ChatPeerCard(wxWindow* parent, boost::shared_ptr<mdl::Contact> contact,
                           std::shared_ptr<IChatPresence> presence, const ChatServices& services,
                           const wxColour& headerText, const wxColour& noteText, const wxColour& detailText)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      contact_(std::move(contact)),
      presence_(std::move(presence)),
      services_(services),
      detailText_(detailText) {
  // The contact and presence parameters were moved from in the initialiser list, so the body must
  // use contact_ and presence_.
  auto* card = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  try {
    auto* avatar = new wxStaticBitmap(this, wxID_ANY, ScreenPicture(*this, L"avatar_user.png"), wxDefaultPosition,
                                      wxDefaultSize, 0, "avatar");
    row->Add(avatar, 0, wxALL | wxALIGN_CENTER_VERTICAL, 8);
  } catch (const std::invalid_argument&) {
    // Without the picture the card shows the texts alone.
    row->AddSpacer(8);
  }
  auto* texts = new wxBoxSizer(wxVERTICAL);
  // Texts from outside: "&" is no mnemonic.
  name_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                           "peerName");
  // Set apart from the constructor call because the constructor would read "&" as a mnemonic,
  // while SetLabelText escapes it.
  name_->SetLabelText(contact_->GetDisplayName());
  wxFont bold = name_->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  bold.SetPointSize(bold.GetPointSize() + 2);
  name_->SetFont(bold);
  name_->SetForegroundColour(headerText);
  texts->Add(name_, 0, wxEXPAND);
  // The address the conversation goes to; the number when the peer has only one.
  const std::wstring address =
      contact_->GetAddress().empty() ? contact_->GetPhoneNumber() : contact_->GetAddress();
  address_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                              "peerAddress");
  address_->SetLabelText(address);
  // The address is a detail; a peer known by it alone has it as the name.
  const bool named = address != contact_->GetDisplayName();
  address_->SetForegroundColour(named ? detailText : noteText);
  address_->Show(named);
  texts->Add(address_, 0, wxEXPAND | wxTOP, 2);
  row->Add(texts, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 8);
  card->Add(row, 0, wxEXPAND);

  // Creates status_, note_ and the other controls of the presence line. It has to come before the
  // colours below and before the first UpdatePresence, which use those pointers unchecked.
  BuildHeader(card);
  status_->SetForegroundColour(headerText);
  note_->SetForegroundColour(noteText);
  // Stays empty until MakeDetails puts the pane in it. It must be a direct item of the card's
  // sizer, because ShowDetails and MakeDetails show and hide it through GetSizer().
  detailsSizer_ = new wxBoxSizer(wxVERTICAL);
  card->Add(detailsSizer_, 0, wxEXPAND | wxLEFT, 5);
  card->Show(detailsSizer_, false);
  SetSizer(card);
  dialogsChanged_ = contact_->ConnectOnDialogsChanged([this] { UpdatePresence(); });
  // The first fill: until this call the status and note are empty and the SMS button has not been
  // checked against the services.
  UpdatePresence();
  // Where the details button is, once the window is laid out (the tests
  // click it there).
  chevron_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Lets the button's own size handling run too; the position is read later through CallAfter,
    // when the pending layout has been applied.
    event.Skip();
    CallAfter([this] {
      if (!chevron_->IsShownOnScreen()) return;
      const wxRect area = chevron_->GetScreenRect();
      BLOG_DEBUG(brisol::log_channel::gui) << L"Chat card details button at " << area.x + area.width / 2 << L","
                                           << area.y + area.height / 2;
    });
  });
}

ChatPeerCard::~ChatPeerCard() = default;

void ChatPeerCard::BuildHeader(wxBoxSizer* card) {
  header_ = new wxBoxSizer(wxHORIZONTAL);
  const int centred = wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM;
  // A button, not a picture: the toolkit gives a picture no clicks, and the
  // keyboard reaches a button.
  chevron_ = new wxBitmapButton(this, wxID_ANY, PictureOr(*this, L"chevron_up.png", kNoPresence), wxDefaultPosition,
                                wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "DetailsChevron");
  ShowChevron(L"chevron_up.png");
  // What a click on it does, as its tip says once it was clicked.
  SetAccessibleName(*chevron_, _("Show contact details"));
  SetAccessibleState(*chevron_, AccessibleState::Expandable, true);
  chevron_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleDetails(); });
  header_->Add(chevron_, 0, centred, 5);
  presenceBitmap_ = new wxStaticBitmap(this, wxID_ANY, PictureOr(*this, kNoPresence, kNoPresence), wxDefaultPosition,
                                       wxDefaultSize, 0, "PresenceIcon");
  header_->Add(presenceBitmap_, 0, centred, 5);
  status_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                             "PresenceStatus");
  header_->Add(status_, 0, centred, 5);
  note_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                           "PresenceNote");
  header_->Add(note_, 1, centred, 5);
  sms_ = HeaderButton(this, L"sms_small", _("Send SMS"), "SmsButton");
  sms_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSms(); });
  header_->Add(sms_, 0, centred, 5);
  // Without a call function dial_ stays null, so any code that touches the button has to sit
  // behind this condition.
  if (services_.call) {
    dial_ = HeaderButton(this, L"phone_small", wxString(), "DialButton");
    dial_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDial(); });
    header_->Add(dial_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Runs before the tip below on purpose: it may set the device's label as the tip, and the tip
    // naming the peer must win on a new card.
    UpdateDialButton();
    // A new card names whom it calls; once the user changes the device it
    // names the device.
    wxString tip = _("Call %1%");
    tip.Replace("%1%", contact_->GetRemoteId().GetNumberOrAddress());
    dial_->SetToolTip(tip);
    if (services_.settings) {
      deviceChanged_ = services_.settings->ConnectOnChanged(L"/advanced-call-options", [this] {
        // Layout follows because the new picture may need a different width from the old one.
        UpdateDialButton();
        Layout();
      });
    }
  }
  card->Add(header_, 0, wxEXPAND);
}

// Must be called only when dial_ exists. The picture is replaced only if its name differs from the
// one last shown; dialImage_ starts empty, so a device with an empty picture name leaves the
// picture from HeaderButton in place. An empty label likewise leaves the present tip.
void ChatPeerCard::UpdateDialButton() {
  const CallDeviceLook device = services_.callDevice ? services_.callDevice() : CallDeviceLook{};
  if (device.normal != dialImage_) {
    ShowCallDevice(*dial_, device);
    dialImage_ = device.normal;
  }
  if (!device.label.empty()) dial_->SetToolTip(device.label);
}

// Recomputes the whole line from the current state rather than from what changed, so it can be
// called at any time after BuildHeader. A missing presence gives a null presentity, with which the
// note is empty and the SMS button hidden.
void ChatPeerCard::UpdatePresence() {
  const boost::shared_ptr<mdl::Presentity> presentity = presence_ ? presence_->GetPresentity() : nullptr;
  // Held in a local so that the settings object lives until the look has been computed from its
  // raw pointer.
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  // The contact list's look: the same picture and text as the peer's row.
  const PresenceLook look = LookOfPresence(presentity, contact_->HasActiveDialogs(), remote.get(), services_.settings);
  presenceIcon_ = look.statusIcon;
  presenceBitmap_->SetBitmap(PictureOr(*this, presenceIcon_, kNoPresence));
  status_->SetLabelText(look.text);
  const std::wstring note = presentity ? presentity->GetNote() : std::wstring();
  // A note "Lunch" is shown as "- Lunch"; an empty one leaves no lone dash behind.
  note_->SetLabelText(note.empty() ? std::wstring() : L"- " + note);
  // The order matters: the presentity and both functions are tested before use, as calling an
  // empty std::function throws. Requiring sendSms here also means that a visible button has
  // something to call.
  const bool sms = presentity && services_.sendSms && services_.smsStarted && services_.smsStarted() &&
                   presentity->HasSmsCapability();
  sms_->Show(sms);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Chat card of " << contact_->GetDisplayName() << L": " << look.text
                                       << (note.empty() ? L"" : L" - " + note) << (sms ? L", SMS" : L"");
  // Texts and the SMS button's visibility have changed, so the widths in the row must be shared
  // out anew.
  Layout();
}

void ChatPeerCard::ShowChevron(const std::wstring& picture) {
  // The arrow looks the same pointed at and pressed.
  const wxBitmap arrow = PictureOr(*this, picture, kNoPresence);
  // All four states are set at each switch, because a state keeps the bitmap it was last given and
  // would go on showing the previous arrow.
  chevron_->SetBitmapLabel(arrow);
  chevron_->SetBitmapCurrent(arrow);
  chevron_->SetBitmapPressed(arrow);
  chevron_->SetBitmapFocus(arrow);
}

void ChatPeerCard::ToggleDetails() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Expand/Collapse";
  ShowDetails(!expanded_);
}

void ChatPeerCard::ShowDetails(bool shown) {
  // Set before MakeDetails runs, which reads it to decide whether the pane becomes visible.
  expanded_ = shown;
  ShowChevron(shown ? L"chevron_down.png" : L"chevron_up.png");
  chevron_->SetToolTip(shown ? _("Hide contact details") : _("Show contact details"));
  // The accessible name is taken from the tip just set, so the two cannot drift apart.
  SetAccessibleName(*chevron_, chevron_->GetToolTipText());
  SetAccessibleState(*chevron_, AccessibleState::Expandable, true);
  SetAccessibleState(*chevron_, AccessibleState::Expanded, shown);
  if (shown) {
    MakeDetails();
  } else {
    GetSizer()->Show(detailsSizer_, false);
  }
  // The window gives the card what it needs; the history takes the rest.
  if (wxWindow* parent = GetParent()) parent->Layout();
  // After the parent's layout, which may have given the card a new height, the card places its own
  // children in it.
  Layout();
}

// Builds the pane at most once; later openings skip to the end and show the existing one. While
// the record is missing, expanded_ stays true with the chevron turned down and details_ stays
// null, so AreDetailsShown returns false until the lines are there.
void ChatPeerCard::MakeDetails() {
  if (!details_) {
    mdl::ContactInfo* record = contact_->GetContactInfo(mdl::Contact::Full);
    if (!record) {
      // The record is still on its way: its arrival shows it (the card is
      // open) or keeps it for the next opening.
      contactChanged_ = contact_->ConnectOnChanged([this] {
        // A change can arrive after the user has closed the card again. Nothing is built then, and
        // the next opening asks for the record anew.
        if (details_) return;
        if (expanded_) ShowDetails(true);
      });
      return;
    }
    // The record is here, so further changes of the contact need no attempt.
    contactChanged_.reset();
    mdl::labels::IPhoneLabelManager* labels = services_.phoneLabels ? services_.phoneLabels() : nullptr;
    details_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                                    "ContactDetails");
    details_->SetScrollRate(5, 5);
    // The width of -1 sets no minimum; the height keeps the pane at 120 pixels or more, and lines
    // that do not fit are reached by scrolling.
    details_->SetMinSize(wxSize(-1, kDetailsHeight));
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 2));
    grid->AddGrowableCol(1);
    for (const ContactCard::Line& line : ContactCard::LinesOf(record, labels)) {
      auto* label = new wxStaticText(details_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     "detailLabel");
      label->SetLabelText(line.label);
      label->SetForegroundColour(detailText_);
      auto* value = new wxStaticText(details_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     "detailValue");
      value->SetLabelText(line.value);
      value->SetForegroundColour(*wxBLACK);
      grid->Add(label, 0, wxALIGN_TOP);
      grid->Add(value, 1, wxEXPAND);
      // Kept beside the controls as plain text for GetDetailLines and the log line below.
      detailLines_.emplace_back(line.label, line.value);
    }
    std::wstring shown;
    for (const auto& [label, value] : detailLines_) shown += L" [" + label + L": " + value + L"]";
    BLOG_DEBUG(brisol::log_channel::gui) << L"Chat card details of " << contact_->GetDisplayName() << L": "
                                         << detailLines_.size() << L" lines" << shown;
    details_->SetSizer(grid);
    // Sizes the scrollable area to the grid, not the window to its contents; without it the
    // scrollbars would not know how far the lines reach.
    details_->FitInside();
    detailsSizer_->Add(details_, 1, wxEXPAND | wxALL, 5);
  }
  // Holds back repainting while the pane appears, so that half-placed labels are not drawn.
  wxWindowUpdateLocker frozen(this);
  GetSizer()->Show(detailsSizer_, expanded_);
}

bool ChatPeerCard::AreDetailsShown() const { return details_ && details_->IsShown() && expanded_; }

void ChatPeerCard::OnSms() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button SMS";
  if (services_.sendSms) services_.sendSms(contact_);
}

void ChatPeerCard::OnDial() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
  if (services_.call) services_.call(contact_);
}

// The counterpart of SetLabelText: a name "A & B" is stored as "A && B" and comes back here as "A
// & B".
wxString ChatPeerCard::GetNameText() const { return name_->GetLabelText(); }
wxString ChatPeerCard::GetAddressText() const { return address_->GetLabelText(); }
wxString ChatPeerCard::GetStatusText() const { return status_->GetLabelText(); }
wxString ChatPeerCard::GetNoteText() const { return note_->GetLabelText(); }

}  // namespace gui
