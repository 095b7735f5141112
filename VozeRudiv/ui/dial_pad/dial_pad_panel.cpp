#include "ui/dial_pad/dial_pad_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/cti/icti_call_channel.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"

namespace gui {

namespace {

const wchar_t* const kImageNames[] = {L"0", L"1", L"2", L"3", L"4", L"5",
                                      L"6", L"7", L"8", L"9", L"star", L"hash"};

wchar_t CharacterOf(int code) {
  if (code == DialPadPanel::kStar) return L'*';
  if (code == DialPadPanel::kHash) return L'#';
  return static_cast<wchar_t>(L'0' + code);
}

// The button a typed character stands for; -1 for none.
int CodeOfCharacter(long c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c == '*') return DialPadPanel::kStar;
  if (c == '#' || c == '/') return DialPadPanel::kHash;
  return -1;
}

}  // namespace

DialPadPanel::DialPadPanel(wxWindow* parent, boost::shared_ptr<mdl::ILocalCallChannel> channel, bool ctiMode,
                           mdl::ITimerSource& timers)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      channel_(std::move(channel)),
      timers_(timers) {
  if (ctiMode) {
    cti_ = boost::dynamic_pointer_cast<mdl::ICTICallChannel>(channel_);
    if (!cti_) {
      BLOG_DEBUG(brisol::log_channel::gui)
          << L"The monitored call takes no digit requests of the call control: digits go to the call";
    }
  }
  // The keys' corners take the window's colour, not the panel's default.
  SetBackgroundColour(parent->GetBackgroundColour());
  for (int code = 0; code < 12; ++code) {
    const std::wstring base = kImageNames[code];
    auto* button = new wxBitmapButtonEx(this, code, ControlLook().GetBitmap(base + L"_n.png"), wxDefaultPosition,
                                        wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
    // The row's default-item pictures do not apply: the toolkit's own states.
    button->wxBitmapButton::SetBitmapPressed(ControlLook().GetBitmap(base + L"_p.png"));
    button->SetBitmapCurrent(ControlLook().GetBitmap(base + L"_o.png"));
    button->SetBitmapFocus(ControlLook().GetBitmap(base + L"_n.png"));
    // Typed keys reach the frame's char hook wherever the focus is: the
    // buttons need not take it.
    button->SetAcceptsFocus(false);
    // A picture of its digit: a screen reader hears the digit it sends.
    SetAccessibleName(*button, wxString(CharacterOf(code)));
    button->Bind(wxEVT_BUTTON, &DialPadPanel::OnButtonClicked, this);
    buttons_.push_back(button);
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  display_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(180, -1), wxTE_READONLY,
                            wxDefaultValidator, "text");
  SetAccessibleName(*display_, _("Digits sent"));
  sizer->Add(display_, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 5);
  sizer->AddSpacer(5);
  const int rows[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {kStar, 0, kHash}};
  for (const auto& row : rows) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->AddStretchSpacer();
    for (int code : row) line->Add(buttons_[code], 0, wxALL, 8);
    line->AddStretchSpacer();
    sizer->Add(line, 0, wxEXPAND);
  }
  sizer->Fit(this);
}

DialPadPanel::~DialPadPanel() = default;

wxString DialPadPanel::GetDisplayedDigits() const { return display_->GetValue(); }

void DialPadPanel::OnButtonClicked(wxCommandEvent& event) { Press(event.GetId()); }

void DialPadPanel::Press(int code) {
  if (code < 0 || code > kHash) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Dial " << code;
  if (busy_) return;
  lastDigit_ = CharacterOf(code);
  display_->AppendText(wxString(lastDigit_));
  if (cti_) {
    // Locked before the request goes: an answer given at once unlocks.
    DisableButtons();
    dtmfConnection_ = cti_->ConnectOnSendDtmfStatus(
        [this](bool success, int status, const std::wstring& message) {
          OnSendDTMFRequestCompletion(success, status, message);
        });
    answerTimeout_ = timers_.StartOneShot(kCtiAnswerTimeoutMs, [this] {
      OnSendDTMFRequestCompletion(false, 0, L"no answer from the server");
    });
  }
  // A SIP call takes the digit or not: the digit is shown either way.
  channel_->SendDtmf(code);
}

bool DialPadPanel::HandleKeyEvent(const wxKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Key event";
  const int key = event.GetKeyCode();
  int code = -1;
  if (key == WXK_BACK) {
    if (!busy_) {
      const wxString digits = display_->GetValue();
      if (!digits.empty()) display_->ChangeValue(digits.Left(digits.length() - 1));
    }
    return true;
  }
  if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) {
    code = key - WXK_NUMPAD0;
  } else if (key == WXK_NUMPAD_MULTIPLY) {
    code = kStar;
  } else if (key == WXK_NUMPAD_DIVIDE) {
    code = kHash;
  } else if (!event.HasAnyModifiers() || event.GetModifiers() == wxMOD_SHIFT) {
    // The character the key gives with its modifiers ("#" is Shift+3 on
    // many layouts): on GTK the raw code is that keysym, Latin-1 below 256.
    const long raw = static_cast<long>(event.GetRawKeyCode());
    code = CodeOfCharacter(raw < 256 ? raw : static_cast<long>(event.GetUnicodeKey()));
  }
  if (code < 0) return false;
  Press(code);
  return true;
}

void DialPadPanel::EnableButtons() {
  for (wxBitmapButtonEx* button : buttons_) button->Enable();
  busy_ = false;
}

void DialPadPanel::DisableButtons() {
  for (wxBitmapButtonEx* button : buttons_) button->Disable();
  busy_ = true;
}

void DialPadPanel::OnSendDTMFRequestCompletion(bool success, int statusCode, const std::wstring& message) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Sent DTMF Digit " << std::wstring(1, lastDigit_)
                                       << L" responded with status code " << statusCode << L" and message "
                                       << message << L".";
  // One answer per digit: the server's or the time-out's.
  answerTimeout_.reset();
  dtmfConnection_.reset();
  if (success) {
    EnableButtons();
    return;
  }
  wxString text = wxGetTranslation("Failed to Send \n Digit (%1%), \n Please send \n it again!");
  text.Replace("%1%", wxString(lastDigit_));
  auto* warning = new MessageDialog(this, wxGetTranslation("Warning"), text, wxOK | wxICON_EXCLAMATION,
                                    "wxART_INFORMATION");
  warning->SetSize(200, 250);
  warning->Centre();
  warningConnection_ = warning->closedSignal.connect([this] { EnableButtons(); });
  warning->Show();
}

}  // namespace gui
