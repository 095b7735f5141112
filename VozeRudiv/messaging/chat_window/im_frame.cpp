/*
 * Runs one chat window: it shows the messages and state that arrive from the channel and sends
 * what the user types. Incoming and outgoing texts meet in AppendMessage, which groups them by
 * lastSender_ and keeps the typing note at the end of the history. Each message also prepares a
 * time-stamp note that a one-shot timer writes once the conversation and the keyboard have been
 * quiet. Presence, when there is one, drives the title, the older-version note and whether the
 * input field is enabled. The controls must exist before the channel's signals are connected, as
 * the handlers use them unchecked.
 */
#include "messaging/chat_window/im_frame.h"

#include <regex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/call/ialert_handler.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "messaging/chat_window/chat_peer_card.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "ui/base/style_colour.h"
#include "ui/base/urgency_hint.h"
#include "ui/base/window_geometry.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/escape_closes.h"
#include "ui/controls/text_ctrl.h"

namespace gui {

namespace {

// The sender a note leaves behind: no sender's name equals it, so the next
// message starts a group of its own.
const wchar_t* const kNoteMarker = L"\x01";

wxString Fill(const wxString& format, const wxString& value) {
  wxString text = format;
  text.Replace("%1%", value);
  return text;
}

// Fill(L"%1% [%2%]", "Ann", "Idle") first gives "Ann [%2%]", then "Ann [Idle]". Numbered places
// let a translation change their order.
wxString Fill(const wxString& format, const wxString& first, const wxString& second) {
  wxString text = Fill(format, first);
  text.Replace("%2%", second);
  return text;
}

// Where the web and mail addresses of a text lie, as [start, end): they are
// drawn as links (the toolkit finds them to open them, but the message's
// own colour hides them). A sentence's closing mark is no part of one.
std::vector<std::pair<std::size_t, std::size_t>> LinksIn(const std::wstring& text) {
  // Static, so the expression is compiled once and not for each message.
  static const std::wregex link(L"(https?://|ftp://|mailto:|www\\.)[^\\s<>\"]+", std::regex::icase);
  std::vector<std::pair<std::size_t, std::size_t>> links;
  for (auto it = std::wsregex_iterator(text.begin(), text.end(), link); it != std::wsregex_iterator(); ++it) {
    std::size_t start = static_cast<std::size_t>(it->position());
    // One past the last character. A match at 4 with 12 characters ends at 16; if it closes with
    // ")." the loop below moves the end back to 14, and the link covers [4, 14).
    std::size_t end = start + static_cast<std::size_t>(it->length());
    while (end > start && std::wstring(L".,;:!?)]'").find(text[end - 1]) != std::wstring::npos) --end;
    links.emplace_back(start, end);
  }
  return links;
}

}  // namespace

// Shared by all chat windows, so that each new one is placed relative to the ones opened before.
int ImFrame::cascadeCounter_ = 0;

wxBEGIN_EVENT_TABLE(ImFrame, wxFrame)
  EVT_CLOSE(ImFrame::OnClose)
  EVT_ACTIVATE(ImFrame::OnActivate)
  EVT_TEXT(ImFrame::kInputId, ImFrame::OnInputText)
  EVT_KEY_DOWN(ImFrame::OnKeyDown)
  EVT_MENU(wxID_CLOSE_FRAME, ImFrame::OnCloseFrameCommand)
  EVT_TEXT_PASTE(ImFrame::kInputId, ImFrame::OnInputPaste)
wxEND_EVENT_TABLE()

ImFrame::ImFrame(mdl::IImChannel* channel, const ChatServices& services, wxWindow* reference, wxWindowID id,
                 const wxString& title, const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxFrame(nullptr, id, title, pos, size, style, name), channel_(channel), services_(services) {
  BLOG_TRACE(brisol::log_channel::gui) << L"ImFrame: open for " << PeerName();
  SetMinSize(wxSize(400, 300));
  // Before CreateControls, which hands presence_ to the card. It may be null, and the code that
  // reads it checks for that.
  if (services_.presence) presence_ = services_.presence(channel_->GetContact());
  // Creates the history, the input field and the card; the update calls and signal handlers below
  // rely on them.
  CreateControls();
  CloseOnEscape(*this);
  UpdateFrameIcon();
  UpdateTitle();
  UpdateOlderVersionNote();
  received_ = channel_->ConnectOnMessageReceived([this](const std::wstring& text) { OnMessageReceived(text); });
  // A 2xx changes nothing on the screen: only failures are shown.
  sent_ = channel_->ConnectOnMessageSent([] {});
  failed_ = channel_->ConnectOnMessageFailed(
      [this](int code, const std::wstring& reason) { OnDeliveryFailed(code, reason); });
  composing_ = channel_->ConnectOnComposing([this] { OnPeerComposing(); });
  idle_ = channel_->ConnectOnComposingStopped([this] { OnPeerIdle(); });
  if (presence_) presenceChanged_ = presence_->ConnectOnChanged([this] { OnPresenceChanged(); });
  // Needs history_ for its default style, and has to be done before the first message is drawn.
  CreateTextStyles();
  Layout();
  settings::PlaceWindowCascaded(this, reference, cascadeCounter_, kCascadeMax);
}

ImFrame::~ImFrame() {
  BLOG_TRACE(brisol::log_channel::gui) << L"ImFrame: closed";
  StopAttention();
  // Nothing the conversation says while it ends reaches this half-gone window.
  received_.reset();
  sent_.reset();
  failed_.reset();
  composing_.reset();
  idle_.reset();
  presenceChanged_.reset();
  // The pending note captures this window, so it and its timer are dropped as well.
  pendingNote_ = nullptr;
  timestampTimer_.reset();
  // Its destroyed signal lets the manager forget this window.
  channel_.reset();
}

void ImFrame::CreateControls() {
  outerSizer_ = new wxBoxSizer(wxVERTICAL);
  SetSizer(outerSizer_);
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  outerSizer_->Add(panel, 1, wxEXPAND);
  innerSizer_ = new wxBoxSizer(wxVERTICAL);
  panel->SetSizer(innerSizer_);

  // The list's entry of the peer has its full record and its calls; the
  // conversation's own contact knows only the address.
  boost::shared_ptr<mdl::Contact> peer =
      services_.listedContact ? services_.listedContact(channel_->GetContact()) : nullptr;
  // Recorded before the fallback below fills peer in: true means the contact list knows this peer,
  // which OnDeliveryFailed uses to word its text.
  colleague_ = peer != nullptr;
  if (!peer) peer = channel_->GetContact();
  card_ = new ChatPeerCard(panel, peer, presence_, services_,
                           GetStyleColour(L"imframe-headertext", *wxBLACK),
                           GetStyleColour(L"imframe-notetext", wxColour(138, 138, 138)),
                           GetStyleColour(L"imframe-detailtext-header", wxColour(150, 150, 150)));
  innerSizer_->Add(card_, 0, wxEXPAND);
  innerSizer_->Add(new wxStaticLine(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"),
                   0, wxEXPAND);
  // Read-only for the user, while the code still appends to it. The rich style carries the colours
  // and indents, and the automatic links report clicks to OnUrl.
  history_ = new brisol::TextCtrl<wxTextCtrl>(
      panel, kHistoryId, wxEmptyString, wxDefaultPosition, wxSize(150, 150),
      wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH | wxTE_AUTO_URL | wxBORDER_NONE, wxDefaultValidator, "text");
  innerSizer_->Add(history_, 1, wxEXPAND);
  olderVersionNote_ = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
  olderVersionNote_->SetLabelText(Fill(_("%1% is using an older version of chat."), PeerName()));
  // Shown once the peer's presence says its client takes no part in
  // collaboration (see UpdateOlderVersionNote).
  olderVersionNote_->Hide();
  innerSizer_->Add(olderVersionNote_, 0, wxEXPAND | wxALL, 5);
  innerSizer_->Add(new wxStaticLine(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"),
                   0, wxEXPAND);
  auto* inputRow = new wxBoxSizer(wxHORIZONTAL);
  input_ = new brisol::TextCtrl<wxTextCtrl>(panel, kInputId, wxEmptyString, wxDefaultPosition, wxSize(150, 40),
                                            wxTE_MULTILINE | wxTE_WORDWRAP | wxVSCROLL | wxBORDER_NONE,
                                            wxDefaultValidator, "text");
  inputRow->Add(input_, 1, wxEXPAND | wxTOP | wxBOTTOM, 5);
  // Nothing beside the field says what it is for.
  SetAccessibleName(*input_, _("Message"));
  sendButton_ = new wxButton(panel, kSendId, _("Send"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
  sendButton_->SetToolTip(_("Send Message"));
  // The field starts empty; OnInputText enables the button with the first character.
  sendButton_->Disable();
  inputRow->Add(sendButton_, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_VERTICAL, 5);
  innerSizer_->Add(inputRow, 0, wxEXPAND);
  innerSizer_->AddSpacer(5);

  input_->SetFocus();
  // Bound on the panel: link and button events are command events and travel up from the controls
  // to their parent.
  panel->Bind(wxEVT_TEXT_URL, &ImFrame::OnUrl, this, kHistoryId);
  history_->Bind(wxEVT_CHAR, &ImFrame::OnHistoryChar, this);
  input_->Bind(wxEVT_CHAR, &ImFrame::OnInputChar, this);
  panel->Bind(wxEVT_BUTTON, &ImFrame::OnSendButton, this, kSendId);
}

// Builds on the history's default style and keeps its font where it has one. Sizes below 15 points
// are raised to 15, while 18 stays 18.
wxTextAttr ImFrame::MakeStyle(bool bold, const wxColour& colour, int leftIndent) const {
  wxTextAttr style = history_->GetDefaultStyle();
  wxFont font = style.HasFont() ? style.GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (font.GetPointSize() < 15) font.SetPointSize(15);
  font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  style.SetTextColour(colour);
  style.SetFont(font);
  // Tenths of a millimetre.
  style.SetLeftIndent(leftIndent, 0);
  return style;
}

void ImFrame::CreateTextStyles() {
  // Headings are indented by 25, which is 2.5 mm, and texts by 50, or 5 mm, so messages stand
  // inside their heading.
  headingStyle_ = MakeStyle(true, GetStyleColour(L"imframe-heading-text-colour", *wxBLACK), 25);
  bodyStyle_ = MakeStyle(false, GetStyleColour(L"imframe-normal-text-colour", *wxBLACK), 50);
  greyBodyStyle_ = MakeStyle(false, wxColour(128, 128, 128), 50);
  greyHeadingStyle_ = MakeStyle(false, wxColour(128, 128, 128), 25);
  linkStyle_ = MakeStyle(false, GetStyleColour(L"imframe-link-text-colour", wxColour(0, 102, 204)), 50);
  // The font is copied, changed and set back, because GetFont returns a value and changing that
  // alone would leave the style as it was.
  wxFont linkFont = linkStyle_.GetFont();
  linkFont.SetUnderlined(true);
  linkStyle_.SetFont(linkFont);
}

wxString ImFrame::GetHistoryText() const { return history_->GetValue(); }

wxTextCtrl& ImFrame::GetInputField() const { return *input_; }

bool ImFrame::IsOlderVersionNoteShown() const { return olderVersionNote_->IsShown(); }

std::wstring ImFrame::PeerName() const { return channel_->GetContact()->GetDisplayName(); }

// Takes the first name that is not empty: the configured display name, the configured user id,
// then the login name of the system account.
std::wstring ImFrame::OwnName() const {
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  if (remote) {
    if (const std::wstring name = remote->GetDisplayName(); !name.empty()) return name;
    if (const std::wstring user = remote->GetUserId(std::wstring()); !user.empty()) return user;
  }
  return wxGetUserId().ToStdWstring();
}

// The typing note is taken out first and put back last, so it stays below the newest message. The
// first message has an empty lastSender_ and gets a heading without a blank line before it. A
// second one from the same sender adds its text alone, and a change of sender adds a blank line
// and a new heading.
void ImFrame::AppendMessage(const std::wstring& sender, const std::wstring& text) {
  RemoveTypingNote();
  history_->AppendText("\n");
  if (sender != lastSender_) {
    // An empty line between groups, then the sender's header.
    if (!lastSender_.empty()) history_->AppendText("\n");
    history_->SetDefaultStyle(headingStyle_);
    history_->AppendText(sender + L": ");
    history_->AppendText("\n");
  }
  history_->SetDefaultStyle(bodyStyle_);
  // Link ranges count from the start of the message; this offset turns them into positions in the
  // whole history.
  const long start = history_->GetLastPosition();
  history_->AppendText(text);
  for (const auto& [from, to] : LinksIn(text)) {
    history_->SetStyle(start + static_cast<long>(from), start + static_cast<long>(to), linkStyle_);
  }
  // Two people with the same display name would share a group, since senders are told apart by
  // name alone.
  lastSender_ = sender;
  ShowTypingNote();
  ScrollToEnd();
}

void ImFrame::AppendNote(const std::wstring& text, const wxTextAttr& style, bool forgetSender) {
  history_->AppendText("\n");
  history_->SetDefaultStyle(style);
  history_->AppendText(text);
  // Restores the body style, so that text appended later does not inherit the note's grey.
  history_->SetDefaultStyle(bodyStyle_);
  if (forgetSender) lastSender_ = kNoteMarker;
  ScrollToEnd();
}

void ImFrame::ShowTypingNote() {
  // A position of zero or more means the note is already there, so repeated composing signals do
  // not stack notes.
  if (!peerComposing_ || typingNotePosition_ >= 0) return;
  // Taken before anything is appended, so that removal also takes away the line breaks in front of
  // the note.
  typingNotePosition_ = history_->GetLastPosition();
  // Leaves lastSender_ alone: the note is temporary and must not split a group of messages.
  AppendNote(L"\n" + Fill(_("%1% is typing"), PeerName()).ToStdWstring(), greyHeadingStyle_, false);
}

void ImFrame::RemoveTypingNote() {
  if (typingNotePosition_ < 0) return;
  // Cuts from the note to the end of the history. This works because other text goes in only after
  // the note has been removed.
  history_->Remove(typingNotePosition_, history_->GetLastPosition());
  typingNotePosition_ = -1;
}

void ImFrame::ScheduleTimestampNote(const wxString& format) {
  // The time is fixed now, not when the timer fires, so the note tells when the message was sent
  // or received.
  const std::wstring text = Fill(format, wxDateTime::Now().Format("%Y-%m-%d %H:%M")).ToStdWstring();
  // Replaces a note still waiting: of several messages in quick succession only the last gets a
  // time stamp.
  pendingNote_ = [this, text] { AppendNote(text, greyBodyStyle_, true); };
  PostponeTimestampNote();
}

// Starts the full wait again; does nothing when no note is pending. The input handlers call it on
// key presses, so the note does not appear while the user is typing.
void ImFrame::PostponeTimestampNote() {
  if (!pendingNote_) return;
  mdl::ITimerSource& timers = services_.timers ? *services_.timers : mdl::GlibTimerSource();
  timestampTimer_ = timers.StartOneShot(kTimestampNoteMs, [this] { ShowTimestampNote(); });
}

void ImFrame::ShowTimestampNote() {
  RemoveTypingNote();
  if (pendingNote_) {
    // Moved to a local and cleared before it runs, because a moved-from std::function has no
    // defined content and the test for a pending note relies on it being empty.
    const std::function<void()> note = std::move(pendingNote_);
    pendingNote_ = nullptr;
    note();
  }
  ShowTypingNote();
}

void ImFrame::ScrollToEnd() {
  // Scrolls at once with the sizes known so far; the second call corrects this after pending
  // events have been handled.
  history_->ShowPosition(history_->GetLastPosition());
  // Once the toolkit has measured the new lines, to their very end.
  CallAfter([this] { history_->ShowPosition(history_->GetLastPosition()); });
}

void ImFrame::OnMessageReceived(const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"ImFrame: message received";
  AppendMessage(PeerName(), text);
  // A minimised window counts as unattended even if it is still reported active. The sound does
  // not depend on the visual setting, and the urgency hint is on when no settings exist.
  if (!IsActive() || IsIconized()) {
    if (services_.alertHandler) services_.alertHandler->AlertMessage();
    if (!services_.settings || services_.settings->GetInt(L"/notifications/chat-visual", 1) == 1) StartAttention();
  }
  ScheduleTimestampNote(_("Received on %1%"));
}

void ImFrame::OnDeliveryFailed(int code, const std::wstring& reason) {
  BLOG_INFO(brisol::log_channel::gui) << L"ImFrame: delivery failed (" << code << L") " << reason;
  // The reason is looked up as a translation key; a text without a translation is shown unchanged.
  std::wstring why = wxGetTranslation(reason).ToStdWstring();
  // The registrar knows a colleague of the list whose devices are all
  // signed out no more than a stranger: its 404 is no unknown user.
  if (colleague_ && (code == 404 || code == 480)) why = Fill(_("%1% is not signed in"), PeerName()).ToStdWstring();
  // Uses the error title in place of a sender, so the failure gets its own heading and the next
  // message from either side starts a new group.
  AppendMessage(_("Couldn't deliver message").ToStdWstring(), why);
}

void ImFrame::OnPeerComposing() {
  // Set before the call, as ShowTypingNote tests it. It also makes AppendMessage put the note back
  // after each message until OnPeerIdle.
  peerComposing_ = true;
  ShowTypingNote();
}

void ImFrame::OnPeerIdle() {
  peerComposing_ = false;
  RemoveTypingNote();
}

void ImFrame::OnPresenceChanged() {
  card_->UpdatePresence();
  UpdateFrameIcon();
  UpdateTitle();
  UpdateOlderVersionNote();
  UpdateInputState();
  Layout();
}

void ImFrame::UpdateTitle() {
  const std::wstring name = PeerName();
  // Being unavailable outranks being idle: a peer that is both gets "Not available". Without
  // presence the title is the bare name.
  if (presence_ && !presence_->IsOpen()) {
    SetTitle(Fill(_("%1% [%2%]"), name, _("Not available")));
  } else if (presence_ && presence_->IsIdle()) {
    SetTitle(Fill(_("%1% [%2%]"), name, _("Idle")));
  } else {
    SetTitle(name);
  }
}

void ImFrame::UpdateOlderVersionNote() {
  if (!presence_) return;
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  // Without a configuration this is false and the note stays hidden, whatever the peer supports.
  const bool collaboration = remote && remote->IsRudoveCollaborationEnabled();
  olderVersionNote_->Show(collaboration && !presence_->SupportsCollaboration());
}

void ImFrame::UpdateInputState() {
  if (!presence_) return;
  const bool open = presence_->IsOpen();
  input_->Enable(open);
  // Sending needs both an available peer and some text, the same rule as in OnInputText.
  sendButton_->Enable(open && !input_->IsEmpty());
}

void ImFrame::UpdateFrameIcon() {
  try {
    IGuiServices* gui = GetGuiServices();
    if (!gui) return;
    SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
  } catch (const std::invalid_argument& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"gui::ImFrame icon loading failed: " << brisol::Utf8ToWide(e.what());
  }
}

void ImFrame::StartAttention() {
  // The flag remembers whether the hint is set, so several messages in a row set it once and
  // StopAttention clears only what was set here.
  if (attention_) return;
  SetUrgencyHint(*this, true);
  attention_ = true;
}

void ImFrame::StopAttention() {
  if (!attention_) return;
  SetUrgencyHint(*this, false);
  attention_ = false;
}

void ImFrame::Send() {
  const std::wstring text = input_->GetValue().ToStdWstring();
  // An empty field sends nothing, which covers Enter, as that key does not pass through the
  // disabled button.
  if (text.empty()) return;
  BLOG_TRACE(brisol::log_channel::userinteraction) << L"ImFrame: send message";
  // Drawn before it is handed to the channel, so that a failure reported for it appears below it.
  AppendMessage(OwnName(), text);
  // As typed: line breaks and blanks around the text included.
  channel_->SendMessage(text, false);
  // Clearing raises a text event, and through OnInputText this disables the button and tells the
  // channel that composing has stopped.
  input_->Clear();
  input_->SetInsertionPoint(0);
  ScheduleTimestampNote(_("Sent on %1%"));
}

void ImFrame::OnSendButton(wxCommandEvent&) {
  BLOG_TRACE(brisol::log_channel::userinteraction) << L"Clicked on Button Send";
  Send();
}

void ImFrame::OnInputText(wxCommandEvent& event) {
  const bool hasText = !input_->IsEmpty();
  // Text can also change while the field is disabled, so both conditions are checked.
  sendButton_->Enable(hasText && input_->IsEnabled());
  if (hasText) {
    // The comparison avoids setting the same default button again at every keystroke.
    if (GetDefaultItem() != sendButton_) SetDefaultItem(sendButton_);
    channel_->NotifyComposing();
  } else {
    channel_->NotifyComposingStopped();
  }
  event.Skip();
}

void ImFrame::OnKeyDown(wxKeyEvent& event) {
  wxWindow* focus = FindFocus();
  const int key = event.GetKeyCode();
  if (focus == input_) {
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.ShiftDown()) {
      // Consumed: no line break goes in (Ctrl+Enter sends too).
      Send();
    } else {
      // Shift+Enter breaks the line.
      event.Skip();
    }
    // Reached for every key pressed in the field, so cursor movement also delays the time stamp.
    PostponeTimestampNote();
    return;
  }
  if (focus == history_) {
    // Keys in the history are left to OnHistoryChar, which decides between scrolling, copying and
    // typing.
    event.Skip();
    return;
  }
  // Elsewhere in the window: typing goes to the input field.
  input_->SetFocus();
  // The character that moved the focus is written by hand and its event is not skipped, so it
  // appears once. Keys with modifiers and control keys go on to the default handling.
  if (const wxChar character = event.GetUnicodeKey(); character >= WXK_SPACE && !event.HasAnyModifiers()) {
    input_->WriteText(wxString(character));
  } else {
    event.Skip();
  }
}

void ImFrame::OnInputChar(wxKeyEvent& event) {
  if (FindFocus() != input_) {
    input_->SetFocus();
  } else if (event.GetKeyCode() == 1 && event.ControlDown()) {
    input_->SelectAll();
  }
  event.Skip();
  PostponeTimestampNote();
}

void ImFrame::OnHistoryChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Code 3 with Ctrl is Ctrl+C: copying from the history must keep the focus and selection there.
  if ((key == 3 && event.ControlDown()) || key == WXK_RETURN) {
    event.Skip();
    return;
  }
  if (key == 1 && event.ControlDown()) {
    history_->SelectAll();
    return;
  }
  const wxChar character = event.GetUnicodeKey();
  if (character == WXK_NONE) {
    // Arrows, pages: they move through the history.
    event.Skip();
    return;
  }
  // Typing while the history has the focus types into the input field.
  input_->SetFocus();
  // Control codes, Delete and shortcuts move the focus but write nothing. The enabled test keeps
  // text out while the peer is unavailable, since WriteText would work on a disabled field.
  if (character >= WXK_SPACE && character != WXK_DELETE && !event.ControlDown() && !event.AltDown() &&
      input_->IsEnabled()) {
    input_->WriteText(wxString(character));
    PostponeTimestampNote();
  }
}

void ImFrame::OnInputPaste(wxClipboardTextEvent&) {
  // The plain text only, never formatted content.
  wxClipboardLocker clipboard;
  if (!clipboard) return;
  // A clipboard holding only a picture or files leaves the input as it is.
  if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return;
  wxTextDataObject data;
  // The event is not skipped, so the control does not paste a second time; WriteText replaces a
  // selection as an ordinary paste does.
  if (wxTheClipboard->GetData(data)) input_->WriteText(data.GetText());
}

void ImFrame::OnUrl(wxTextUrlEvent& event) {
  // The history opens the link itself when the button is released (and
  // only web and mail addresses: a "file:" link stays closed).
  event.Skip();
}

void ImFrame::OnActivate(wxActivateEvent& event) {
  if (event.GetActive()) {
    StopAttention();
    // Guards against an activation that arrives before CreateControls has made the field.
    if (input_ != nullptr) input_->SetFocus();
  }
  event.Skip();
}

void ImFrame::SaveGeometry() {
  if (services_.settings) settings::SaveWindowGeometry(*services_.settings, L"imframe", this);
}

void ImFrame::OnClose(wxCloseEvent& event) {
  BLOG_TRACE(brisol::log_channel::userinteraction) << L"ImFrame: close";
  // Tells the channel while it still exists; the destructor releases it later.
  channel_->NotifyComposingStopped();
  SaveGeometry();
  // The default handling destroys the window.
  event.Skip();
}

void ImFrame::OnCloseFrameCommand(wxCommandEvent&) {
  // Destroy raises no close event, so OnClose does not run and the geometry has to be saved here.
  SaveGeometry();
  Destroy();
}

}  // namespace gui
