/*
 * Runs the program's main view and keeps it in step with the configuration documents the server
 * sends. View starts end in StartView, which drives the host's window and layout and stores the
 * name of the view that really runs; requests to change or restart reach it through a one-shot
 * timer of zero delay. A new document updates the available views, the language and the mirrored
 * settings, then either redirects a first window still waiting or shows a restart notice. A click
 * on that notice closes the view and starts it again.
 */
#include "program/feature_manager/feature_manager.h"

#include <boost/algorithm/string/replace.hpp>
#include <wx/intl.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/settings_batch.h"
#include "program/upgrade/software_upgrade.h"
#include "ui/live_aid/live_aid_item.h"

namespace mdl {

namespace {

brisol::LogChannel s_channel(L"featuremgr");

const wchar_t kStandard[] = L"Standard2";
const wchar_t kAttendant[] = L"Attendant";
const wchar_t kRazeverIdiravuri[] = L"RazeverIdiravuri";
const wchar_t kAcd[] = L"ACD";
const wchar_t kViewKey[] = L"/general/view";
const wchar_t kLanguageKey[] = L"/locale/language";
// Both documents are read with it: a document without a domain then equals
// another without one.
const wchar_t kNoDomain[] = L"no-domain.invalid";
// The Log tab's mirror: stored by every document, so absent only in a
// profile no document has reached yet.
const wchar_t kFirstMirrorKey[] = L"/configuration/logapi2";
// A first window held back for the first document is not held for longer
// (the sign-in's failure starts it earlier).
constexpr unsigned kFirstDocumentWaitMs = 15000;

// These three views share the standard window and differ in its layout; the ACD view has a window
// of its own.
bool IsStandardWindowView(const std::wstring& name) {
  return name == kStandard || name == kAttendant || name == kRazeverIdiravuri;
}

std::wstring Translated(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

}  // namespace

// Until a document says otherwise, the attendant view is on offer, and the others as far as the
// services allow. Settings and remote settings may be missing here, but StartView uses the
// settings, the host and, for a wait, the timers unchecked.
FeatureManager::FeatureManager(Services services) : services_(std::move(services)) {
  availableViews_ = {AvailableView::Attendant};
  if (services_.acdWindow) availableViews_.insert(AvailableView::AcdAgent);
  if (services_.razeverIdiravuriOption) availableViews_.insert(AvailableView::RazeverIdiravuri);
  if (services_.remoteSettings) {
    remoteSettingsConnection_ = services_.remoteSettings->ConnectSettingsChanged(
        [this](const IRemoteSettings& current, const IRemoteSettings& previous, RemoteSettingsAction* action) {
          OnRemoteSettingsUpdated(current, previous, action);
        });
  }
  if (services_.upgrade && services_.settings) {
    // Another server may offer other versions: its recommendation asks at
    // once.
    serverChangedConnection_ = services_.settings->ConnectOnChanged(L"/server", [this] {
      if (services_.upgrade) services_.upgrade->OnServerSettingsChanged();
    });
  }
}

FeatureManager::~FeatureManager() = default;

bool FeatureManager::ViewRuns() const { return services_.host->RunningWindow() != IViewHost::NoWindow; }

// The name alone is not enough: StartView sets it before a window is sure to exist.
bool FeatureManager::IsAttendantView() const { return ViewRuns() && currentViewName_ == kAttendant; }

bool FeatureManager::KeepBlindTransferredCallsInAttendantViewUntilCompleted() const {
  return IsAttendantView() &&
         services_.settings->GetInt(L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed", 0) == 1;
}

// An index out of range reads as false, and SetRefreshFlag ignores it unless it is All.
bool FeatureManager::GetRefreshFlag(int index) const {
  return index >= 0 && index < static_cast<int>(refreshFlags_.size()) && refreshFlags_[index];
}

void FeatureManager::SetRefreshFlag(int index, bool value) {
  if (index == All) {
    refreshFlags_.fill(value);
  } else if (index >= 0 && index < static_cast<int>(refreshFlags_.size())) {
    refreshFlags_[index] = value;
  }
}

// A standard window already running is kept, so a move between its views changes just the layout.
void FeatureManager::EnsureStandardWindow() {
  if (services_.host->RunningWindow() != IViewHost::StandardWindow) {
    services_.host->CreateWindow(IViewHost::StandardWindow);
  }
}

// Starts the view at once, or holds it back when it is the first window of a profile no document
// has reached. A name that can't be started falls back to the standard view.
void FeatureManager::StartView(const std::wstring& name, bool show) {
  // A new user's window built now would be built from defaults and asked
  // to restart as soon as the document came: it waits for the document.
  const ISettingsManager& settings = *services_.settings;
  // Shows whether the key exists: a stored value is read the same with either fallback, while an
  // absent key gives true and then false.
  const bool neverMirrored = settings.GetBool(kFirstMirrorKey, true) != settings.GetBool(kFirstMirrorKey, false);
  if (!waitOver_ && services_.remoteSettings && !ViewRuns() && neverMirrored) {
    BLOG_INFO(s_channel) << L"The first window waits for the first configuration: " << name;
    // A later request replaces the waiting view, but the timer keeps running, so the wait counts
    // from the first request.
    waitingView_ = WaitingView{name, show};
    if (!waitingTimer_) {
      waitingTimer_ = services_.timers->StartOneShot(kFirstDocumentWaitMs, [this] {
        // StartWaitingView resets waitingTimer_. Moved into a local, the timer whose callback this
        // is lives until the callback ends.
        const auto expired = std::move(waitingTimer_);
        BLOG_INFO(s_channel) << L"No configuration came: the first window starts without it";
        StartWaitingView();
      });
    }
    return;
  }
  BLOG_INFO(s_channel) << L"Starting view: " << name << L". Current: " << currentViewName_;
  IViewHost& host = *services_.host;
  // Has to come before the name and the layout change, while the window still shows the old view.
  if (ViewRuns()) host.SaveLayout();
  currentViewName_ = name;
  bool started = false;
  if (name == kAttendant) {
    EnsureStandardWindow();
    host.SetLayout(2);
    started = true;
  } else if (name == kRazeverIdiravuri) {
    EnsureStandardWindow();
    host.SetLayout(3);
    started = true;
  } else if (name == kAcd && services_.acdWindow && host.CreateWindow(IViewHost::AcdWindow)) {
    host.NotifyMessagesChanged();
    started = true;
  }
  // Reached by the standard view itself, by an unknown name, and by the ACD view when its window
  // is missing or can't be created. The name is corrected, so that the one stored below is the
  // view that runs.
  if (!started) {
    if (name == kAcd) BLOG_WARNING(s_channel) << L"No ACD window: the standard view starts instead";
    EnsureStandardWindow();
    currentViewName_ = kStandard;
    host.SetLayout(1);
  }
  // The name is cleared and not stored: the settings keep the view of the last start that worked.
  if (!ViewRuns()) {
    BLOG_ERROR(s_channel) << L"No window for the view " << currentViewName_;
    currentViewName_.clear();
    return;
  }
  host.RestoreLayout();
  host.AfterStart();
  host.ShowWindow(show);
  {
    SettingsBatch batch(*services_.settings, true);
    batch.SetString(kViewKey, currentViewName_);
  }
  if (currentViewName_ == kAcd) host.GrowWindow(10, 10);
}

// Ends the wait for good: by the first document or by the timer, whichever comes first. waitOver_
// must be set before StartView is called, or that would hold the window back again.
void FeatureManager::StartWaitingView() {
  waitOver_ = true;
  waitingTimer_.reset();
  if (!waitingView_) return;
  // Taken out of the member first, so that StartView finds no waiting view.
  const WaitingView view = std::move(*waitingView_);
  waitingView_.reset();
  StartView(view.name, view.show);
}

void FeatureManager::CloseRunningView() {
  if (ViewRuns()) services_.host->CloseWindow();
  currentViewName_.clear();
}

// Closes the window now and starts the view from the timer, after the caller has returned. Unlike
// ChangeView it also restarts the view that is already running.
void FeatureManager::StartViewAsync(std::wstring name) {
  BLOG_INFO(s_channel) << L"Requesting new view: " << name << L". Current: " << currentViewName_;
  CloseRunningView();
  // Drops a start still pending: of several requests in a row, the last one counts.
  pendingStart_.reset();
  pendingStart_ = services_.timers->StartOneShot(0, [this, name] {
    // Keeps the timer of this callback alive while StartView runs, even if a new start is put into
    // pendingStart_ meanwhile.
    const auto running = std::move(pendingStart_);
    StartView(name, true);
  });
}

void FeatureManager::ChangeView(const std::wstring& name) {
  if (name == currentViewName_) return;
  BLOG_INFO(s_channel) << L"Change view to " << name << L" from " << currentViewName_;
  // Worked out before CloseRunningView clears the name. "ACD" to "Attendant" closes the window
  // first; "Standard2" to "Attendant" keeps it and changes its layout.
  const bool crossesKinds = (currentViewName_ == kAcd && IsStandardWindowView(name)) ||
                            (name == kAcd && IsStandardWindowView(currentViewName_));
  if (crossesKinds) CloseRunningView();
  SetRefreshFlag(All, true);
  pendingStart_.reset();
  pendingStart_ = services_.timers->StartOneShot(0, [this, name] {
    const auto running = std::move(pendingStart_);
    StartView(name, true);
  });
}

// Pending and waiting starts are dropped along with the window, so none of them opens a view
// afterwards. waitOver_ stays as it is: if no document or timeout has ended the wait, the next
// StartView may wait again.
void FeatureManager::StopView(bool dropRestartNotice) {
  if (dropRestartNotice) restartNotice_.reset();
  pendingStart_.reset();
  waitingView_.reset();
  waitingTimer_.reset();
  CloseRunningView();
}

// Stores the language and installs its translations; returns whether a running window must be
// restarted to show it.
bool FeatureManager::ApplyLanguage(const std::wstring& language) {
  const std::wstring stored = services_.settings->GetString(kLanguageKey, std::wstring());
  // An unchanged language still goes on the first time, since the translations have to be built
  // once in each run.
  if (stored == language && languageBuilt_) return false;
  {
    SettingsBatch batch(*services_.settings, true);
    batch.SetString(kLanguageKey, language);
  }
  // An empty or unknown language leads to the system's, but the name as received is what gets
  // stored.
  const wxLanguageInfo* info = language.empty() ? nullptr : wxLocale::FindLanguageInfo(language);
  if (!language.empty() && info == nullptr) {
    BLOG_WARNING(s_channel) << L"Unknown language " << language << L": the system's is used";
  }
  // wxTranslations::Set takes the new one and deletes the old.
  auto translations = std::make_unique<wxTranslations>();
  if (info != nullptr) {
    translations->SetLanguage(info->CanonicalName);
  } else {
    translations->SetLanguage(wxLANGUAGE_DEFAULT);
  }
  translations->AddStdCatalog();
  translations->AddCatalog(L"default");
  wxTranslations::Set(translations.release());
  languageBuilt_ = true;
  // With a window running, "de" to "nl" asks for a restart. Nothing stored to "en" does not, nor
  // does any change without a window.
  return stored != language && ViewRuns() && !(language == L"en" && stored.empty());
}

// The order matters: the available views and the view to fall back to come first, then the checks
// that store the new values, then notice or redirection, and last the waiting window.
void FeatureManager::OnRemoteSettingsUpdated(const IRemoteSettings& current, const IRemoteSettings& previous,
                                             RemoteSettingsAction* action) {
  BLOG_INFO(s_channel) << L"Handle Remote Settings updated";
  std::wstring language = current.GetLanguage();
  // Language "de" and country "AT" give "de_AT".
  if (!current.GetCountry().empty()) language += L"_" + current.GetCountry();
  BLOG_INFO(s_channel) << L"Language: " << language;
  const bool acd = current.GetAcdView(true);
  const bool attendant = current.GetAttendantView(true);
  const std::wstring premiumUrl = current.GetRazeverIdiravuriUrl();
  if (!premiumUrl.empty()) BLOG_INFO(s_channel) << L"Razever Idiravuri URL: " << premiumUrl;

  Views views;
  if (acd && services_.acdWindow) views.insert(AvailableView::AcdAgent);
  if (attendant) views.insert(AvailableView::Attendant);
  if (!premiumUrl.empty() || services_.razeverIdiravuriOption) views.insert(AvailableView::RazeverIdiravuri);
  // The new set is stored before the call, so whoever is told and asks for the views gets the new
  // ones.
  if (views != availableViews_) {
    availableViews_ = views;
    availableViewsChanged_();
  }

  // The acd flag only governs the menu: leaving the ACD view follows the
  // attendant flag.
  // A window waiting for this document is the one the checks are for.
  const std::wstring view = waitingView_ ? waitingView_->name : currentViewName_;
  // Cleared for each document, so that a fallback chosen for an earlier one does not linger.
  restartViewName_.clear();
  if ((view == kAttendant || view == kAcd || view == kRazeverIdiravuri) && !attendant) {
    restartViewName_ = kStandard;
  }
  // Without the local option this view depends on the URL: when the document no longer brings one,
  // the standard view takes its place.
  if (!services_.razeverIdiravuriOption && view == kRazeverIdiravuri && premiumUrl.empty()) {
    restartViewName_ = kStandard;
  }

  // Each also stores what it compares: all three run.
  const bool languageRestart = ApplyLanguage(language);
  const bool viewRestart = NeedsViewRestart(current);
  const bool engineRestart = NeedsEngineRestart(current, previous);
  if (waitingView_) {
    // Nothing was built yet: the window is built as the document says, and
    // there is nothing to restart.
    if (!restartViewName_.empty()) waitingView_->name = restartViewName_;
  } else if (!restartViewName_.empty()) {
    // A view that is no longer allowed takes precedence over a plain restart, which would bring
    // back the current view.
    ShowRestartViewMessage(restartViewName_, engineRestart);
  } else if (languageRestart || viewRestart || engineRestart) {
    ShowRestartViewMessage(currentViewName_, engineRestart);
  }

  // Writes on a difference alone; an absent key reads as false, so false is not written for it.
  const auto mirror = [this](const wchar_t* key, bool value) {
    if (services_.settings->GetBool(key, false) != value) {
      SettingsBatch batch(*services_.settings, true);
      batch.SetBool(key, value);
    }
  };
  mirror(L"/configuration/personalcontactapi", !current.GetPersonalContactApiUrl().empty());
  mirror(L"/configuration/buddylistapi", !current.GetFavoriteApiUrl().empty());
  if (services_.upgrade) services_.upgrade->Check(current, action);
  // Comes last, so that a window built now finds the language and the mirrored settings of this
  // document in place.
  StartWaitingView();
}

bool FeatureManager::NeedsEngineRestart(const IRemoteSettings& current, const IRemoteSettings& previous) const {
  BLOG_INFO(s_channel) << L"Check if we need to restart the engine";
  // No proxy before means there is no earlier configuration to compare with, as at the first
  // document.
  if (previous.GetProxy().empty()) return false;
  bool restart = false;
  // Compares without stopping at the first difference, so the log shows each of the values.
  const auto compare = [&restart](const wchar_t* what, const std::wstring& now, const std::wstring& before) {
    const bool changed = now != before;
    BLOG_INFO(s_channel) << what << L" changed? = " << changed << L" " << before << L" " << now;
    restart = restart || changed;
  };
  compare(L"GetSipServerProxy", current.GetProxy(), previous.GetProxy());
  compare(L"GetSipServerRealm", current.GetRealm(), previous.GetRealm());
  compare(L"GetSipServerDomain", current.GetDomain(kNoDomain), previous.GetDomain(kNoDomain));
  compare(L"GetUseTls", current.GetTlsSupport(), previous.GetTlsSupport());
  return restart;
}

// Mirrors the document's features into the settings and returns whether a value the windows are
// built from has changed. Running it stores the new values, so the same document a second time
// asks for no restart.
bool FeatureManager::NeedsViewRestart(const IRemoteSettings& current) {
  BLOG_INFO(s_channel) << L"Check if we need to restart the view";
  ISettingsManager& settings = *services_.settings;
  const bool cti = current.IsFeatureEnabled(L"cti") || current.IsFeatureEnabled(L"ctiv5");
  struct Row {
    const wchar_t* key;
    bool fallback;
    bool server;
    const wchar_t* message;
  };
  // A row without a message still asks for a restart; it just logs no reason.
  const Row rows[] = {
      {L"/configuration/logapi2", false, !current.GetCommHistoryUrl().empty(), nullptr},
      {L"/configuration/presenceapi", false, current.IsFeatureEnabled(L"scheduledPresence"),
       L"Restart because of scheduledPresence"},
      {L"/configuration/availabilityOverride", false, current.IsFeatureEnabled(L"availabilityOverride"),
       L"Restart because of availabilityOverride"},
      {L"/configuration/directoryFields", false, current.IsFeatureEnabled(L"directoryFields"),
       L"Restart because of directoryFields"},
      {L"/configuration/transferDiversionBypass", false, current.IsFeatureEnabled(L"transferDiversionBypass"),
       L"Restart because of transferDiversionBypass"},
      {L"/configuration/transferToVoicemail", false, current.IsFeatureEnabled(L"transferToVoicemail"),
       L"Restart because of transferToVoicemail"},
      {L"/configuration/outboundCallerId", false, current.IsFeatureEnabled(L"outboundCallerId"),
       L"Restart because of outboundCallerId"},
  };
  bool restart = false;
  SettingsBatch batch(settings, true);
  for (const Row& row : rows) {
    const bool stored = settings.GetBool(row.key, row.fallback);
    // Stored also when it is the default: the profile then shows that a
    // document reached it.
    const bool absent = stored != settings.GetBool(row.key, !row.fallback);
    if (stored == row.server && !absent) continue;
    batch.SetBool(row.key, row.server);
    if (stored == row.server) continue;
    if (row.message) BLOG_INFO(s_channel) << row.message;
    restart = true;
  }
  // Mirrored, but no window is built from it: a change asks for no restart
  // (it defaults to on, so every user without call control was told to
  // restart at the first sign-in, for nothing).
  if (settings.GetBool(L"/configuration/remoteCallControl", true) != cti) {
    batch.SetBool(L"/configuration/remoteCallControl", cti);
  }
  if (!cti) {
    // Read before it is set to 0 below: a user who had call control on is asked to restart once,
    // and the next document finds 0.
    if (settings.GetInt(L"/general/enable-call-control", 0) == 1) {
      BLOG_INFO(s_channel) << L"Restart because of no remoteCallControl/CTI";
      restart = true;
    }
    batch.SetInt(L"/general/enable-call-control", 0);
  }
  // The stored device goes with "ctiv5" alone: it is emptied even when "cti" is on, and this asks
  // for no restart.
  if (!current.IsFeatureEnabled(L"ctiv5")) batch.SetString(L"/advanced-call-options/device-info-device-id", L"");
  return restart;
}

// Shows the notice with its button. An empty view name, as when no view runs, shows nothing and
// leaves a former notice in place.
void FeatureManager::ShowRestartViewMessage(const std::wstring& view, bool engineRestart) {
  BLOG_INFO(s_channel) << L"ShowRestartViewMessage for view " << view;
  if (view.empty()) return;
  std::wstring text = Translated(L"%1% must be restarted for changes to take effect.");
  boost::replace_all(text, L"%1%", services_.applicationName);
  // The former notice goes first, so there is one at most, and its button acts on the latest
  // document.
  restartNotice_.reset();
  // Without a live aid to attach to, the item is built on its own.
  restartNotice_ = services_.liveAid.expired()
                       ? std::make_unique<LiveAidItem>(LiveAidItem::MessageType, LiveAidItem::NeverClosable)
                       : std::make_unique<LiveAidItem>(services_.liveAid, LiveAidItem::MessageType,
                                                       LiveAidItem::NeverClosable);
  restartNotice_->AddMember(text);
  restartNotice_->SetIcon(LiveAidItem::ExclamationIcon);
  // View and engine flag are captured by value, as the click may come long after the document was
  // handled.
  restartNotice_->AddMember(Translated(L"Restart now")).ConnectOnClicked([this, view, engineRestart] {
    OnRestartClicked(view, engineRestart);
  });
  restartNotice_->Show();
}

void FeatureManager::OnRestartClicked(const std::wstring& view, bool engineRestart) {
  BLOG_INFO(s_channel) << L"Handle click on restart";
  // The proxy change is announced before the view restarts, and only when the engine's own
  // settings differ.
  if (engineRestart && services_.notifyProxySettingsChanged) services_.notifyProxySettingsChanged();
  StartViewAsync(view.empty() ? std::wstring(kStandard) : view);
  // Hidden, not destroyed: this handler runs from a click on the notice's own button.
  if (restartNotice_) restartNotice_->Hide();
  // StartViewAsync has merely scheduled the start, so the flags are set by the time the new view
  // is built.
  SetRefreshFlag(All, true);
}

}  // namespace mdl
