#include "dialogs/preferences/general_settings.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "dialogs/preferences/page_look.h"
#include "engine/settings/isettings_manager.h"
#include "settings/desktop/auto_start_manager.h"
#include "settings/iapp_settings.h"
#include "settings/settings_operations.h"
#include "ui/controls/after_click.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"

namespace gui {

namespace {

// A sound box drives its "while in call" box: ticked and enabled with it,
// unticked and greyed without it.
void FollowSoundBox(const ICheckBox& sound, ICheckBox& inCall, const wchar_t* tag) {
  const bool on = sound.GetValue();
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << tag << (on ? L" true" : L" false");
  inCall.SetValue(on);
  inCall.Enable(on);
}

bool AnswerWithEnter(const PreferenceServices& services) {
  if (services.branding) return settings::GetAnswerWithEnter(*services.settings, *services.branding);
  return services.settings->GetBool(L"/general/answer-with-enter", false);
}

}  // namespace

GeneralSettings::GeneralSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id,
                                 const wxPoint& pos, const wxSize& size)
    : wxOutbarPanel(parent, id, pos, size), services_(services) {
  const mdl::ISettingsManager& settings = *services_.settings;
  auto* main = new wxBoxSizer(wxVERTICAL);

  autoStart_ = MakePageCheckBox(this, _("Automatically start when the computer starts"), false);
  try {
    if (services_.createAutoStart) {
      autoStartAsRead_ = services_.createAutoStart()->IsEnabled();
      autoStart_->SetValue(*autoStartAsRead_);
    }
  } catch (const AutoStartException& e) {
    BLOG_MESSAGE(brisol::log_channel::unknown) << L"GeneralSettings::GeneralSettings: " << e.what();
  }
  if (!services_.createAutoStart) autoStart_->Enable(false);
  compact_ = MakePageCheckBox(this, _("Compact contact list"), IntIsOne(settings, L"/general/compact-contact-list", 0));
  autoAnswer_ = MakePageCheckBox(this, _("Automatically answer incoming calls"), IntIsOne(settings, L"/general/auto-answer", 0));
  autoAnswer_->Bind(wxEVT_CHECKBOX, &GeneralSettings::OnAutoAnswerClicked, this);
  if (services_.contactStore) store_ = services_.contactStore();
  if (!store_.name.empty()) {
    const auto withName = [this](wxString text) {
      text.Replace("%1%", store_.name);
      return text;
    };
    integrate_ = MakePageCheckBox(this, withName(_("Integrate with %1%")), store_.enabled);
    integrate_->Bind(wxEVT_CHECKBOX, &GeneralSettings::OnIntegrateClicked, this);
    if (store_.supportsExtendedSearch) {
      extendedSearch_ = MakePageCheckBox(this, withName(_("Use extended search with %1%")),
                                         IntIsOne(settings, L"/general/contactstore-extendedsearch", 0));
      extendedSearch_->Enable(integrate_->GetValue());
    }
  }
  popup_ = MakePageCheckBox(this, _("Popup for incoming call"), IntIsOne(settings, L"/general/popup-incoming-call", 1));
  answerWithEnter_ = MakePageCheckBox(this, _("Answer with Enter"), false);
  if (autoAnswer_->GetValue()) {
    answerWithEnter_->Enable(false);
  } else {
    answerWithEnter_->SetValue(AnswerWithEnter(services_));
  }
  for (ICheckBox* box : {autoStart_, compact_, autoAnswer_, integrate_, extendedSearch_, popup_, answerWithEnter_}) {
    if (box) main->Add(box, 0, wxALL, 5);
  }

  auto* notifications = MakePageText(this, _("Notifications"));
  notifications->SetFont(notifications->GetFont().Bold());
  main->Add(notifications, 0, wxALL, 5);
  main->AddSpacer(5);
  main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
            wxEXPAND);

  auto* grid = new wxFlexGridSizer(4, 0, 0);
  // The alert handler and the chat window read these (a message's sound,
  // the window's attention request).
  chatSound_ = MakePageCheckBox(this, _("Sound"), IntIsOne(settings, L"/notifications/chat-sound", 1));
  chatSound_->Bind(wxEVT_CHECKBOX, &GeneralSettings::OnChatMessagesSound, this);
  chatSoundInCall_ =
      MakePageCheckBox(this, _("Sound while in call"), IntIsOne(settings, L"/notifications/chat-sound-while-in-call", 1));
  chatSoundInCall_->Enable(chatSound_->GetValue());
  chatVisual_ = MakePageCheckBox(this, _("Visual"), IntIsOne(settings, L"/notifications/chat-visual", 1));
  grid->Add(MakePageText(this, _("Chat messages")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  for (ICheckBox* box : {chatSound_, chatSoundInCall_, chatVisual_}) grid->Add(box, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  remoteSound_ = MakePageCheckBox(this, _("Sound"), settings.GetBool(L"/notifications/remote-calls-sound", false));
  remoteSound_->Bind(wxEVT_CHECKBOX, &GeneralSettings::OnRemoteCallsSound, this);
  remoteSoundInCall_ = MakePageCheckBox(this, _("Sound while in call"),
                                    settings.GetBool(L"/notifications/remote-calls-sound-while-in-call", false));
  remoteSoundInCall_->Enable(remoteSound_->GetValue());
  remoteVisual_ = MakePageCheckBox(this, _("Visual"), settings.GetBool(L"/notifications/remote-calls-visual", false));
  grid->Add(MakePageText(this, _("Remote calls")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  for (ICheckBox* box : {remoteSound_, remoteSoundInCall_, remoteVisual_}) grid->Add(box, 0, wxALL, 5);
  main->Add(grid, 0, wxEXPAND);

  main->AddSpacer(5);
  main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
            wxEXPAND);
  auto* keyRow = new wxBoxSizer(wxHORIZONTAL);
  keyRow->Add(MakePageText(this, _("Configure keyboard bindings:")), 0, wxALL | wxALIGN_CENTER, 5);
  keyButton_ = new wxButton(this, wxID_ANY, _("Keyboard..."), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
  keyButton_->Bind(wxEVT_BUTTON, &GeneralSettings::OnKeyButton, this);
  keyButton_->Enable(static_cast<bool>(services_.editKeyBindings));
  keyRow->Add(keyButton_, 0, wxALL | wxALIGN_CENTER, 5);
  main->Add(keyRow, 0, wxEXPAND);

  SetSizer(main);
  main->Fit(this);
  main->SetSizeHints(this);
}

GeneralSettings::~GeneralSettings() = default;


bool GeneralSettings::AutoStartChanged() const {
  // An entry that could not be read counts as off: only the user's tick
  // switches it on.
  return autoStart_->GetValue() != autoStartAsRead_.value_or(false);
}

SettingsList GeneralSettings::GetSettings() const {
  SettingsList list;
  list.emplace_back(L"/general/auto-answer", BoolText(autoAnswer_->GetValue()));
  // Stays as it was when the entry could not be read and the user did not
  // tick the box: the program cannot tell whether autostart is disabled.
  if (autoStartAsRead_ || autoStart_->GetValue())
    list.emplace_back(L"/general/disabled-autostart", BoolText(!autoStart_->GetValue()));
  // Without its box (the service is away) the user's choice stays stored.
  if (extendedSearch_) list.emplace_back(L"/general/contactstore-extendedsearch", BoolText(extendedSearch_->GetValue()));
  list.emplace_back(L"/general/popup-incoming-call", BoolText(popup_->GetValue()));
  list.emplace_back(L"/general/answer-with-enter", BoolText(answerWithEnter_->GetValue()));
  list.emplace_back(L"/general/compact-contact-list", BoolText(compact_->GetValue()));
  list.emplace_back(L"/notifications/chat-sound", BoolText(chatSound_->GetValue()));
  list.emplace_back(L"/notifications/chat-sound-while-in-call", BoolText(chatSoundInCall_->GetValue()));
  list.emplace_back(L"/notifications/chat-visual", BoolText(chatVisual_->GetValue()));
  list.emplace_back(L"/notifications/remote-calls-sound", BoolText(remoteSound_->GetValue()));
  list.emplace_back(L"/notifications/remote-calls-sound-while-in-call", BoolText(remoteSoundInCall_->GetValue()));
  list.emplace_back(L"/notifications/remote-calls-visual", BoolText(remoteVisual_->GetValue()));
  return list;
}

void GeneralSettings::OnAutoAnswerClicked(wxCommandEvent& event) {
  const bool on = autoAnswer_->GetValue();
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << (on ? L"Autoanswer true" : L"Autoanswer false");
  answerWithEnter_->SetValue(false);
  answerWithEnter_->Enable(!on);
  event.Skip();
}

void GeneralSettings::OnChatMessagesSound(wxCommandEvent& event) {
  FollowSoundBox(*chatSound_, *chatSoundInCall_, L"Chat sound");
  event.Skip();
}

void GeneralSettings::OnRemoteCallsSound(wxCommandEvent& event) {
  FollowSoundBox(*remoteSound_, *remoteSoundInCall_, L"Remote calls sound");
  event.Skip();
}

bool GeneralSettings::ApplyIntegration() {
  if (!integrate_ || integrate_->GetValue() == store_.enabled || !store_.setEnabled) return true;
  return store_.setEnabled(integrate_->GetValue());
}

void GeneralSettings::OnIntegrateClicked(wxCommandEvent& event) {
  if (extendedSearch_) extendedSearch_->Enable(integrate_->GetValue());
  event.Skip();
}

void GeneralSettings::OnKeyButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Keyboard binding";
  if (services_.editKeyBindings) OpenAfterClick(*this, [this] { services_.editKeyBindings(this); });
}

}  // namespace gui
