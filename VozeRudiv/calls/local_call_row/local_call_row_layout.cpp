// How the local call row is laid out: the header (caller, state badge,
// "Transfer to here"), the feedback line, the details with the address
// line, the buttons and the indicator column, and the pictures of the
// buttons.
#include <tuple>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/bitmap_dropdown_button.h"
#include "ui/controls/bitmap_gauge.h"
#include "ui/controls/control_look.h"

namespace gui {

using call_row_parts::Picture;
using call_row_parts::Tr;

namespace {

// What a caller's name or address keeps of its width, in pixels at 96 DPI,
// when the row is too narrow for all of it.
constexpr int kShortestNameWidth = 40;

}  // namespace

// The order is fixed: normal, pressed, disabled, hover, focus. SetButtonImages reads the set by
// index, so the two must change together. The stem "record" loads record_n.png, record_p.png,
// record_d.png, record_o.png and record_f.png.
LocalCallListItem::Bitmaps LocalCallListItem::LoadBitmaps(const std::wstring& stem) const {
  return {Picture(*this, stem + L"_n.png"), Picture(*this, stem + L"_p.png"), Picture(*this, stem + L"_d.png"),
          Picture(*this, stem + L"_o.png"), Picture(*this, stem + L"_f.png")};
}

// Replaces all five states at once, so a button that changes its meaning, such as record to stop,
// does not keep a hover or focus picture of the old one. In wxWidgets the "current" bitmap is the
// one under the mouse.
void LocalCallListItem::SetButtonImages(wxBitmapButton* button, const Bitmaps& images) {
  button->SetBitmapLabel(images[0]);
  button->SetBitmapPressed(images[1]);
  button->SetBitmapDisabled(images[2]);
  button->SetBitmapCurrent(images[3]);
  button->SetBitmapFocus(images[4]);
}

// Mouse events do not travel from a child window to its parent, so without these bindings a click
// or drag on a text or picture would not reach the row. The event is handed on unchanged: its
// position is relative to the child, not to the row.
void LocalCallListItem::ForwardClicks(wxWindow* child) {
  child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  // A drag may start on any of the row's texts and pictures.
  child->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { OnLeftDown(event); });
  // The motion is needed along with the press above, as a drag is recognised by the mouse moving
  // after the button went down.
  child->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { OnMouseMotion(event); });
}

// Builds the header and, beneath it, the feedback line. The left part of the header takes all
// spare width and the right part only what it needs. Widgets that apply to some calls only are
// created here but start hidden, so later code can show them without creating anything.
void LocalCallListItem::BuildHeader() {
  headerSizer_ = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(headerSizer_, 0, wxEXPAND);
  topLeftSizer_ = new wxBoxSizer(wxHORIZONTAL);
  headerSizer_->Add(topLeftSizer_, 1, wxEXPAND);
  // The name gives way (ends in "...") rather than push the state badge
  // past the row's edge when the text is large or the name long: the
  // badge's state and time are what the user must read.
  callerText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_END, "staticText");
  callerText_->SetFont(callerText_->GetFont().Bold());
  // Without a smaller minimum the sizer would hold the text at its full width and the ellipsis
  // would never appear. The 40 pixels grow with the display's scale: at 192 DPI they become 80.
  callerText_->SetMinSize(wxSize(FromDIP(kShortestNameWidth), -1));
  topLeftSizer_->Add(callerText_, 1, wxALL, 5);
  ForwardClicks(callerText_);

  topRightSizer_ = new wxBoxSizer(wxHORIZONTAL);
  headerSizer_->Add(topRightSizer_, 0);
  headerSizer_->AddSpacer(20);
  intercomImage_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"intercom.png"), wxDefaultPosition, wxDefaultSize,
                                      0, "staticBitmap");
  topRightSizer_->Add(intercomImage_, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(intercomImage_);
  // Hidden directly as a single window; the lines that are sizers are hidden through their parent
  // sizer instead.
  intercomImage_->Hide();
  durationText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  topRightSizer_->Add(durationText_, 1, wxTOP | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(durationText_);

  transferToHereSizer_ = new wxBoxSizer(wxHORIZONTAL);
  topRightSizer_->Add(transferToHereSizer_, 0, wxALIGN_CENTRE_VERTICAL);
  transferToHereButton_ =
      new wxBitmapButtonEx(this, IdTransferToHere, Picture(*this, L"transfer_small_n.png"), wxDefaultPosition,
                           wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "TransferButon");
  transferToHereButton_->SetBitmapPressed(Picture(*this, L"transfer_small_p.png"));
  transferToHereButton_->SetBitmapFocus(Picture(*this, L"transfer_small_f.png"));
  transferToHereButton_->SetBitmapCurrent(Picture(*this, L"transfer_small_o.png"));
  transferToHereButton_->SetToolTip(_("Transfer to here"));
  transferToHereSizer_->Add(transferToHereButton_, 0, wxALL, 5);
  // Hides the button through its sizer, which must already be in topRightSizer_ for the call to
  // find it.
  topRightSizer_->Show(transferToHereSizer_, false);

  feedbackSizer_ = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(feedbackSizer_, 0, wxEXPAND);
  feedbackIcon_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"liveaid_exclamation.png"), wxDefaultPosition,
                                     wxDefaultSize, 0, "staticBitmap");
  feedbackSizer_->Add(feedbackIcon_, 0, wxALL, 5);
  feedbackText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  feedbackSizer_->Add(feedbackText_, 1, wxALL, 6);
  ForwardClicks(feedbackIcon_);
  ForwardClicks(feedbackText_);
  // The feedback line takes no height until there is something to tell, since hidden items are
  // left out of the layout.
  GetSizer()->Show(feedbackSizer_, false);
}

// Builds the expandable part of the row. The order of the additions to detailsSizer_ is the order
// on screen from top to bottom, so moving a step here moves its line. The bitmap sets and the
// recording line have to be ready before BuildButtons.
void LocalCallListItem::BuildDetails() {
  detailsSizer_ = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(detailsSizer_, 1, wxEXPAND);

  const wxColour grey = ControlLook().GetStyleColour(L"localcalllistitem-remoteaddress", wxColour(100, 100, 100));
  addressRowSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(addressRowSizer_, 0, wxEXPAND);
  addressLeftSizer_ = new wxBoxSizer(wxHORIZONTAL);
  addressRowSizer_->Add(addressLeftSizer_, 1, wxEXPAND);
  remoteAddressText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxST_ELLIPSIZE_END, "staticTextEx");
  // As with the caller's name, a long address is cut with an ellipsis instead of widening the row.
  remoteAddressText_->SetMinSize(wxSize(FromDIP(kShortestNameWidth), -1));
  remoteAddressText_->SetForegroundColour(grey);
  addressLeftSizer_->Add(remoteAddressText_, 1, wxLEFT | wxRIGHT | wxEXPAND, 6);
  ForwardClicks(remoteAddressText_);

  metaInfoText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  metaInfoText_->SetForegroundColour(
      ControlLook().GetStyleColour(L"localcalllistitem-metainfo", wxColour(100, 100, 100)));
  detailsSizer_->Add(metaInfoText_, 0, wxALL | wxEXPAND, 6);
  ForwardClicks(metaInfoText_);
  // Starts hidden; ShowMetaLine shows it once there is text and the row is expanded.
  metaInfoText_->Hide();
  // Adds its own line to detailsSizer_, so it can run only after that sizer exists, and its place
  // here puts the message line right below the meta line.
  BuildInfoMessageLine();
  BuildTargetDetails();
  callInfoText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  callInfoText_->SetForegroundColour(
      ControlLook().GetStyleColour(L"localcalllistitem-callinfo", wxColour(100, 100, 100)));
  detailsSizer_->Add(callInfoText_, 0, wxALL | wxEXPAND, 6);
  ForwardClicks(callInfoText_);
  callInfoText_->Hide();

  // The paired sets (record and stop, pause and play, mute and unmute) are loaded once and kept,
  // so a button can change sides without reading pictures again. BuildButtons already takes the
  // first picture of silenceBitmaps_.
  recordBitmaps_ = LoadBitmaps(L"record");
  stopBitmaps_ = LoadBitmaps(L"stop");
  holdBitmaps_ = LoadBitmaps(L"pause");
  resumeBitmaps_ = LoadBitmaps(L"play");
  silenceBitmaps_ = LoadBitmaps(L"mute_ring");
  unsilenceBitmaps_ = LoadBitmaps(L"unmute_ring");
  // Stays ahead of BuildButtons, which puts the recording buttons into ucButtonsSizer_.
  BuildServerRecording();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(buttons, 0, wxEXPAND);
  BuildButtons(buttons);

  BuildCampOnLine();

  // The indicator column sits at the right end of the button row.
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The proportion of 1 gives the column all width the buttons leave over, and the right alignment
  // inside it pushes the indicators to the row's edge.
  buttons->Add(column, 1, wxALIGN_BOTTOM, 5);
  auto* right = new wxBoxSizer(wxHORIZONTAL);
  column->Add(right, 0, wxALIGN_RIGHT, 5);
  indicatorSizer_ = new wxBoxSizer(wxHORIZONTAL);
  right->Add(indicatorSizer_, 0, wxALL, 5);
  placeholderImage_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"empty_20x20.png"), wxDefaultPosition,
                                         wxDefaultSize, 0, "staticBitmap");
  lockImage_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"empty_20x20.png"), wxDefaultPosition, wxDefaultSize,
                                  0, "staticBitmap");
  levelGauge_ = new wxBitmapGauge(this, wxID_ANY, 18, Picture(*this, L"antenna_layer2.png"),
                                  Picture(*this, L"antenna_layer1.png"), wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_NONE, "bitmapGauge");
  indicatorSizer_->Add(placeholderImage_);
  indicatorSizer_->AddSpacer(2);
  indicatorSizer_->Add(lockImage_);
  indicatorSizer_->AddSpacer(2);
  // The server reports no media of its calls: no quality to show (kept out
  // of the sizer, which shows its items again when the row expands).
  if (GetKind() == kMonitoredKind) {
    // The gauge is created for this kind too and merely hidden, so levelGauge_ is valid for
    // ForwardClicks below and for other code that uses it.
    levelGauge_->Hide();
  } else {
    indicatorSizer_->Add(levelGauge_);
  }
  ForwardClicks(placeholderImage_);
  ForwardClicks(lockImage_);
  ForwardClicks(levelGauge_);
}

// Creates a borderless picture button and appends it to the given sizer, so the order of calls is
// the order from left to right. The row window is the parent and destroys the button; the returned
// pointer must not be deleted. An empty tooltip is allowed and leaves the button without one.
wxBitmapButtonEx* LocalCallListItem::AddButton(wxBoxSizer* row, int id, const std::wstring& stem,
                                               const wxString& toolTip, const wxString& name, bool withDefaultImages) {
  auto* button = new wxBitmapButtonEx(this, id, Picture(*this, stem + L"_n.png"), wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE, wxDefaultValidator, name);
  button->SetBitmapName(stem);
  // The default pictures replace the plain ones for the buttons that stand out: the stem "phone"
  // starts with phone_n.png and then gets phone_default_n.png, phone_default_o.png and
  // phone_default_p.png.
  if (withDefaultImages) {
    button->SetBitmapNormal(Picture(*this, stem + L"_default_n.png"));
    button->SetBitmapHover(Picture(*this, stem + L"_default_o.png"));
    button->SetBitmapPressed(Picture(*this, stem + L"_default_p.png"));
  }
  if (!toolTip.empty()) button->SetToolTip(toolTip);
  // The border is on the left but not on the right, so neighbouring buttons are 5 pixels apart
  // rather than 10.
  row->Add(button, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
  return button;
}

// Between the button groups. The row must fit the calls tab at the main
// window's narrowest (400): its buttons and the indicators at its right end
// take about 330 pixels with these gaps, and the indicator column, which
// stretches, keeps its distance from the last group on a wider row.
constexpr int kGroupGap = 8;

// Creates the buttons in three groups and then connects the commands. The sequence of the first
// part is what the user sees; the bindings at the end go by id, so their order does not matter.
void LocalCallListItem::BuildButtons(wxBoxSizer* row) {
  recordButton_ = AddButton(row, IdRecord, L"record", _("Start Record"), "RecordButton", false);
  dialPadButton_ = AddButton(row, IdDialPad, L"dialpad", _("Keypad"), "DialPadButton", false);
  // Made without AddButton because its picture comes from the loaded silence set, which must not
  // be empty at this point.
  silenceButton_ = new wxBitmapButtonEx(this, IdSilence, silenceBitmaps_[0], wxDefaultPosition, wxDefaultSize,
                                        wxBORDER_NONE, wxDefaultValidator, "SilenceRingerButton");
  row->Add(silenceButton_, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
  ShowMuteRingerButton();
  launchButton_ = AddButton(row, IdLaunch, L"launch", _("Launch application"), "LaunchApplicationButton", false);
  row->AddSpacer(kGroupGap);

  // Either the dropdown button or the plain one is created, so code that touches a transfer button
  // has to check which one it has. Both carry IdTransfer, and the one click binding below serves
  // them both.
  if (IsAdvancedTransferEnabled()) {
    MenuContent bypass;
    bypass.text = Tr("Bypass Diversion Rules");
    bypass.tag = 1;
    advancedTransferButton_ = new wxBitmapDropdownButton(
        this, IdTransfer, Picture(*this, L"transfer_advanced_n.png"), Picture(*this, L"dropdown_n.png"), {bypass},
        wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "AdvancedTransferButton");
    // Each pair joins a setter with a file suffix, and the setter takes the pictures of both
    // halves: "_d.png" gives transfer_advanced_d.png for the button and dropdown_d.png for its
    // arrow.
    for (auto [set, suffix] : {std::pair{&wxBitmapDropdownButton::SetBitmapsDisabled, L"_d.png"},
                               std::pair{&wxBitmapDropdownButton::SetBitmapsPressed, L"_p.png"},
                               std::pair{&wxBitmapDropdownButton::SetBitmapsHover, L"_o.png"},
                               std::pair{&wxBitmapDropdownButton::SetBitmapsFocus, L"_f.png"}}) {
      (advancedTransferButton_->*set)(Picture(*this, std::wstring(L"transfer_advanced") + suffix),
                                      Picture(*this, std::wstring(L"dropdown") + suffix));
    }
    advancedTransferButton_->SetTopToolTip(_("Activate Transfer"));
    advancedTransferButton_->SetDropdownToolTip(_("Transfer Options"));
    row->Add(advancedTransferButton_, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
    // The entry chosen from the dropdown arrives as its own event, separate from the click on the
    // button's main part.
    advancedTransferButton_->Bind(wxEVT_BITMAP_DROPDOWN_MENU, &LocalCallListItem::OnTransferMenuClicked, this);
  } else {
    transferButton_ = AddButton(row, IdTransfer, L"transfer", _("Activate Transfer"), "TransferButton", false);
  }
  conferenceButton_ = AddButton(row, IdConference, L"plus", _("Add Call to Meet"), "AddToConferenceButton", false);
  // Takes away the left border AddButton set, so this button follows directly on the dropdown
  // arrow. The item can be looked up only after it was added.
  if (advancedTransferButton_) row->GetItem(conferenceButton_)->SetFlag(wxTOP | wxBOTTOM);
  parkButton_ = AddButton(row, IdPark, L"park", _("Park Call"), "ParkButton", false);
  row->AddSpacer(kGroupGap);
  answerButton_ = AddButton(row, IdAnswer, L"phone", _("Answer Call"), "AnswerButton", true);
  holdButton_ = AddButton(row, IdHold, L"pause", _("Hold Call"), "HoldButton", false);
  hangupButton_ = AddButton(row, IdHangup, L"hangup", _("Hang up Call"), "HangupButton", true);
  // The server's recording of the call: shown while it offers the action,
  // on their own line (with them the row would not fit the narrowest
  // window).
  const std::array<std::tuple<int, const wchar_t*, const char*, const char*>, 4> uc = {{
      {IdUcDiscard, L"recdiscard", "Discard the recording", "UCDiscardButton"},
      {IdUcSave, L"recstart", "Save the recording", "UCSaveButton"},
      {IdUcResume, L"recresume", "Resume the recording", "UCResumeButton"},
      {IdUcPause, L"recpause", "Pause the recording", "UCPauseButton"},
  }};
  // The place in the table is the index in ucButtons_: 0 discard, 1 save, 2 resume, 3 pause. The
  // ids and the array must be kept in step if an entry is added.
  for (std::size_t i = 0; i < uc.size(); ++i) {
    const auto& [id, stem, tip, name] = uc[i];
    ucButtons_[i] = AddButton(ucButtonsSizer_, id, stem, wxGetTranslation(tip), name, false);
    // Both disabled and hidden at first: RecordingButtonOf asks for a button that is shown and
    // enabled, so neither a click nor a menu command can use it before the server offers the
    // action.
    ucButtons_[i]->Disable();
    ucButtons_[i]->Hide();
  }

  // Button clicks are command events and travel up to the parent, so the row can catch them all
  // itself and tell them apart by id.
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnAnswerBtn, this, IdAnswer);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnHangupBtn, this, IdHangup);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnHoldBtn, this, IdHold);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnSilenceBtn, this, IdSilence);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnTransferBtn, this, IdTransfer);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnTransferToBtn, this, IdTransferToHere);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnRecordBtn, this, IdRecord);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnDialPadBtn, this, IdDialPad);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnConferenceBtn, this, IdConference);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnParkBtn, this, IdPark);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnLaunchApplicationBtn, this, IdLaunch);
  // Covers the whole range of ids FillLaunchMenu may hand out, as the number of entries is known
  // only when the menu opens.
  Bind(wxEVT_MENU, &LocalCallListItem::OnLaunchApplicationMenu, this, kFirstLaunchEntry, kLastLaunchEntry);
  // One handler for a range of ids: discard and resume reach it only as long as their values lie
  // between IdUcSave and IdUcPause, so the order of these ids matters.
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnUCRecordingActionBtn, this, IdUcSave, IdUcPause);
  // These ids are shared with the buttons above; the event type keeps a menu choice and a button
  // click apart.
  for (int menuId : {IdAnswer, IdHangup, IdHold, IdConference}) {
    Bind(wxEVT_MENU, &LocalCallListItem::OnMenuClicked, this, menuId);
  }
  Bind(wxEVT_CONTEXT_MENU, &LocalCallListItem::OnContextMenu, this);
}

}  // namespace gui
