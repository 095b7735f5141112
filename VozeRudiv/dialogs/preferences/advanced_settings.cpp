/*
 * Builds one preferences page from three sources: the stored settings, the desktop's present
 * handling of call links, and the remote settings that decide which options are offered. The
 * controls hold the user's choices until GetSettings turns them into a list of setting paths and
 * texts, which the caller has to store. Boxes that depend on a feature or a view are created only
 * when it is available, so their pointers stay null otherwise and must be tested before use. The
 * call links also need CallToChanged, which compares the box with the state found when the page
 * was built. The two editor buttons only pass on to callbacks in the services.
 */
#include "dialogs/preferences/advanced_settings.h"

#include <charconv>
#include <cstdint>
#include <memory>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "dialogs/preferences/page_look.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "messaging/chat_window/email_settings_dialog.h"
#include "settings/desktop/call_to_manager.h"
#include "settings/settings_operations.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/after_click.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"

namespace gui {

AdvancedSettings::AdvancedSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id,
                                   const wxPoint& pos, const wxSize& size)
    : wxOutbarPanel(parent, id, pos, size), services_(services) {
  const mdl::ISettingsManager& settings = *services_.settings;
  auto* main = new wxBoxSizer(wxVERTICAL);

  // The desktop asks the MIME default for call links: the box is always
  // there (no system settings page takes its place here) and shows what the
  // desktop does now, not what was once asked for; the user may have chosen
  // another handler since, and a fresh account has registered nothing.
  // Without xdg-mime nothing can be registered: the box is off.
  const std::unique_ptr<CallToManager> callTo = services_.createCallTo ? services_.createCallTo() : nullptr;
  // Both steps may fail: the services may have no factory, or the manager may report that it can't
  // register. The test for null comes first, so IsAvailable is never called without a manager.
  const bool callToAvailable = callTo && callTo->IsAvailable();
  // This is the baseline for CallToChanged. It is read once, so a change made on the desktop while
  // the page is open goes unnoticed here.
  callToAsRead_ = callToAvailable && callTo->IsRegistered();
  callTo_ = MakePageCheckBox(this, _("Let the application handle links of type callto: and tel: in other applications"),
                             callToAsRead_);
  callTo_->Enable(callToAvailable);
  if (!callToAvailable) callTo_->SetToolTip(_("xdg-mime (the package xdg-utils) is not installed"));
  BLOG_DEBUG(brisol::log_channel::gui) << L"Advanced page: the call links box, "
                                       << (callToAsRead_ ? L"ticked" : L"unticked");
  dialKey_ = MakePageCheckBox(this, _("Use F8 to dial the selected number"), IntIsOne(settings, L"/general/use-F8-key-to-dial", 0));
  queue_ = MakePageCheckBox(this, _("Show queue information in standard view"),
                            IntIsOne(settings, L"/general/show-queue-in-standard", 0));
  micGain_ = MakePageCheckBox(this, _("Automatic adjustment of microphone gain"),
                          IntIsOne(settings, L"/general/automatic-mic-gain", 1));
  extSearch_ = MakePageCheckBox(this, _("Show extended search information"), IntIsOne(settings, L"/general/show-ext-search", 1));
  extTarget_ =
      MakePageCheckBox(this, _("Show target information in attendant view"), IntIsOne(settings, L"/general/show-ext-target", 1));
  // Without remote settings the attendant view counts as off.
  const bool attendantView = services_.remoteSettings && services_.remoteSettings->GetAttendantView(false);
  if (!attendantView) {
    // The stored values read just above are replaced on screen by an unticked, disabled box. The
    // disabled state is also the mark by which GetSettings knows to leave these two settings out.
    for (ICheckBox* box : {extSearch_, extTarget_}) {
      box->SetValue(false);
      box->Enable(false);
    }
  }
  // Without the feature no box is made and callControl_ stays null, which the layout loop and
  // GetSettings both check.
  if (HasCallControlFeature()) {
    callControl_ = MakePageCheckBox(this, _("Enable monitored calls and call control"), settings::IsCallControlEnabled(settings));
    BLOG_DEBUG(brisol::log_channel::gui) << L"Advanced page: the call control box, "
                                         << (callControl_->GetValue() ? L"ticked" : L"unticked");
  }
  if (IsAttendantViewAvailable())
    keepBlind_ = MakePageCheckBox(this, 
        _("Keep blind transferred calls in Attendant View until completed"),
        IntIsOne(settings, L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed", 0));
  if (services_.availableViews.count(2))
    preview_ = MakePageCheckBox(this, _("Enable Razever Idiravuri preview mode"), settings::IsPreviewModeEnabled(settings, 1));
  secondCall_ = MakePageCheckBox(this, _("Play sound for second incoming call"),
                             IntIsOne(settings, L"/general/second-incoming-call-playsound", 1));
  // The order of this list is the order on the page, not the order of creation. Boxes that were
  // not made are null here and skipped, so they leave no gap.
  for (ICheckBox* box : {callTo_, dialKey_, queue_, micGain_, extSearch_, extTarget_, callControl_, keepBlind_, preview_,
                         secondCall_})
    if (box) main->Add(box, 0, wxALL, 5);

  auto* delayGrid = new wxFlexGridSizer(2, 0, 0);
  auto* delayText = MakePageText(this, _("The time (milliseconds) after typing is paused, before contact search starts:"));
  // One line at the usual text; two where larger text would make the page
  // wider than the screen (twice the text cut the field at its right).
  delayText->Wrap(FromDIP(560));
  delayGrid->Add(delayText, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  // With nothing stored the field starts at 200, the same number CorrectSearchDelay falls back to;
  // keep the two alike. The validator lets only digits be typed, but that does not rule out an
  // empty field or a number that is too large, so the text is still corrected in GetSettings.
  delay_ = new wxTextCtrl(this, wxID_ANY,
                          wxString::Format("%u", static_cast<unsigned>(
                                                     settings.GetInt(L"/general/contact-search-delay-millisecond", 200))),
                          wxDefaultPosition, wxSize(FromDIP(80), -1), wxTE_PROCESS_ENTER,
                          wxTextValidator(wxFILTER_DIGITS), "text");
  // As high as its text: a fixed 25 pixels cut it at twice the text.
  delay_->SetMinSize(wxSize(FromDIP(80), delay_->GetCharHeight() + FromDIP(10)));
  SetAccessibleName(*delay_, _("Contact search delay (milliseconds)"));
  delayGrid->Add(delay_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  main->Add(delayGrid, 0);

  auto* grid = new wxFlexGridSizer(2, 0, 0);
  auto* external = new wxButton(this, wxID_ANY, _("External..."), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
  external->Bind(wxEVT_BUTTON, &AdvancedSettings::OnExternalButton, this);
  // The button stays visible but disabled when the services bring no editor for it.
  external->Enable(static_cast<bool>(services_.editExternalApplications));
  auto* templates = new wxButton(this, wxID_ANY, _("Templates..."), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "button");
  templates->Bind(wxEVT_BUTTON, &AdvancedSettings::OnTemplateButton, this);
  templates->Enable(static_cast<bool>(services_.editMessageTemplates));
  // Both entries open the desktop's mail program; the choice decides how
  // the contact list's e-mail to several contacts separates them.
  emailClient_ = MakeEmailClientChoice(this, settings);
  // The first entry spells out the pair type so that the two shorter entries can take it over.
  // Each pair fills one row of the two-column grid: label left, control right.
  for (auto [label, control] : {std::pair<wxString, wxWindow*>{_("Configure external applications:"), external},
                                {_("Edit call message templates:"), templates},
                                {_("Email application:"), emailClient_}}) {
    grid->Add(MakePageText(this, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(control, 0, wxALL | wxEXPAND, 5);
  }
  main->Add(grid, 0);

  SetAutoLayout(true);
  SetSizer(main);
  // Fit gives the page the size its contents need, and SetSizeHints makes that its smallest size.
  // Both must come after the last control was added, or that control would not be counted.
  main->Fit(this);
  main->SetSizeHints(this);
}


// Ticking the box and unticking it again counts as no change, because only the end state is
// compared. A disabled box reports no change whatever it shows.
bool AdvancedSettings::CallToChanged() const { return callTo_->IsEnabled() && callTo_->GetValue() != callToAsRead_; }

// Either feature name is enough. The constructor asks this to decide on the box and GetSettings
// asks it again, so a feature withdrawn while the page is open keeps the box's value out of the
// list.
bool AdvancedSettings::HasCallControlFeature() const {
  const mdl::IRemoteSettings* remote = services_.remoteSettings;
  return remote && (remote->IsFeatureEnabled(L"cti") || remote->IsFeatureEnabled(L"ctiv5"));
}

// The whole text must be consumed by the conversion, which accepts neither leading blanks nor a
// plus sign. So "300" stays "300", "49" and "-5" become "50", while "", "12a", "+300" and
// "99999999999" (beyond 32 bits) become "200". A valid text is returned as typed, so "0100" keeps
// its zero.
std::wstring AdvancedSettings::CorrectSearchDelay(const std::wstring& text) {
  const std::string narrow = brisol::WideToUtf8(text);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  if (error != std::errc() || end != narrow.data() + narrow.size() || narrow.empty()) return L"200";
  if (value < 50) return L"50";
  return text;
}

// Not const, because it may rewrite the delay field. Calling it twice gives the same delay, since
// a corrected text passes the check unchanged.
SettingsList AdvancedSettings::GetSettings() {
  const mdl::ISettingsManager& settings = *services_.settings;
  // ChangeValue sets the text without sending a text event, unlike SetValue. The entry further
  // down reads the field again, so this has to happen first.
  delay_->ChangeValue(CorrectSearchDelay(delay_->GetValue().ToStdWstring()));
  SettingsList list;
  list.emplace_back(L"/general/show-queue-in-standard", BoolText(queue_->GetValue()));
  list.emplace_back(L"/general/automatic-mic-gain", BoolText(micGain_->GetValue()));
  // Boxes the configuration keeps disabled say nothing of the user's wish:
  // their stored values stay for when the attendant view comes back.
  if (extSearch_->IsEnabled()) list.emplace_back(L"/general/show-ext-search", BoolText(extSearch_->GetValue()));
  if (extTarget_->IsEnabled()) list.emplace_back(L"/general/show-ext-target", BoolText(extTarget_->GetValue()));
  list.emplace_back(L"/general/e-mail-client", EmailClientChoiceValue(*emailClient_));
  // Where the links can't be registered the box is disabled, and the stored wish is left as it is.
  if (callTo_->IsEnabled()) list.emplace_back(L"/general/handle-callto", BoolText(callTo_->GetValue()));
  list.emplace_back(L"/general/use-F8-key-to-dial", BoolText(dialKey_->GetValue()));
  list.emplace_back(L"/general/second-incoming-call-playsound", BoolText(secondCall_->GetValue()));
  list.emplace_back(L"/general/contact-search-delay-millisecond", delay_->GetValue().ToStdWstring());
  // Compared with the setting as it is now, so an untouched box adds no entry under the restart
  // path. The null test comes first because the box may never have been made.
  if (callControl_ && HasCallControlFeature() && callControl_->GetValue() != settings::IsCallControlEnabled(settings))
    list.emplace_back(L"/general/enable-call-control_upon_restart", BoolText(callControl_->GetValue()));
  if (keepBlind_ && IsAttendantViewAvailable())
    list.emplace_back(L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed",
                      BoolText(keepBlind_->GetValue()));
  // Unlike the call control entry, this one is added whether or not the box was changed.
  if (preview_ && services_.availableViews.count(2))
    list.emplace_back(L"/general/enable-pa-preview-mode-upon-restart", BoolText(preview_->GetValue()));
  return list;
}

// The callback is tested again although the button is disabled without it, since calling an empty
// one would throw. It is run through OpenAfterClick rather than called directly from the click
// handler, and receives this page as its argument.
void AdvancedSettings::OnExternalButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button External";
  if (services_.editExternalApplications) OpenAfterClick(*this, [this] { services_.editExternalApplications(this); });
}

void AdvancedSettings::OnTemplateButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Template";
  if (services_.editMessageTemplates) OpenAfterClick(*this, [this] { services_.editMessageTemplates(this); });
}

}  // namespace gui
