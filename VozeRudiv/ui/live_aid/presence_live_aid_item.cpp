/*
 * Keeps one live aid row about the signed-in user: name, caller ID, presence, diversion, end time
 * and note. The constructor subscribes to the services, and their change signals lead to Refresh,
 * which clears the row and builds it again from current values. Menu choices go the other way: the
 * menu is built again at the selection, the entry is checked by place and text, and the choice is
 * sent to a service. A diversion chosen with a presence waits in diversionPending_ until
 * OnPresenceSetDone reports code 0. Failed requests are told in separate short-lived notices, not
 * in the row.
 */
#include "ui/live_aid/presence_live_aid_item.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/datetime.h>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/callrouting/icall_routing_manager.h"
#include "engine/date_time_text.h"
#include "engine/diversion/idiversion_manager.h"
#include "engine/diversion/idiversion_mapping_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/presence/ishortcut_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "ui/base/placeholder_domain.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_text.h"
#include "ui/presence_look/presence_status_info.h"
#include "ui/presence_look/shortcut_look.h"
#include "ui/server_forms/caller_id_text.h"

namespace gui {

using brisol::log_channel::gui;
using mdl::LiveAidItem;

namespace {


}  // namespace

PresenceLiveAidItem::PresenceLiveAidItem(OwnPresenceServices services) : services_(std::move(services)) {
  BLOG_TRACE(gui) << L"PresenceLiveAidItem constructor";
  // Made once and then hidden, shown and refilled, so it has to exist before the first signal can
  // call Refresh. The normal type keeps the row listed during a call too.
  item_ = std::make_unique<LiveAidItem>(services_.manager, mdl::ILiveAidItem::NormalType, LiveAidItem::CloseByType);
  if (services_.presence) {
    presenceChanged_ = services_.presence->ConnectOnPresenceChanged([this] {
      BLOG_TRACE(gui) << L"Handle Personal Presence Update";
      Refresh();
    });
    presenceSetDone_ = services_.presence->ConnectOnPresenceSetDone([this](long code) { OnPresenceSetDone(code); });
  }
  if (services_.diversion) {
    setDiversionStatus_ = services_.diversion->ConnectOnSetDiversionRequestStatusChanged(
        [this](mdl::diversion::RequestStatus status, const mdl::diversion::OperationResult& result) {
          BLOG_TRACE(gui) << L"Handle SetDiversion Request Changed. Status=" << static_cast<int>(status)
                          << L" httpresponsecode=" << result.httpResponseCode;
          // Other states of the request pass silently. A completed request with code 404 posts the
          // notice with "Updating activity diversion failed: 404" as its detail; one with 200
          // posts nothing.
          if (status == mdl::diversion::RequestStatus::Completed && result.httpResponseCode >= 400) {
            ShowFailureNotice(NoticeText("Failed to update activity diversion number..."),
                              NoticeFormat("Updating activity diversion failed: %1%", result.httpResponseCode));
          }
        });
  }
  if (services_.diversion) {
    // A diversion set here (the pending one), in a dialog or at the server
    // shows at once, not at the next change of presence.
    diversionChanged_ = services_.diversion->ConnectOnDiversionNumberChanged([this](const std::wstring&) {
      BLOG_TRACE(gui) << L"Handle Diversion Changed";
      Refresh();
    });
  }
  if (services_.diversionMappings) {
    diversionMappingsUpdated_ =
        services_.diversionMappings->ConnectOnDiversionMappingsChanged([this](const mdl::diversion::DiversionMappings&) {
          BLOG_TRACE(gui) << L"Handle Diversions Updated";
          Refresh();
        });
  }
  if (services_.callControl) {
    callControlDevicesStatus_ = services_.callControl->ConnectOnQueryDevicesStatusChanged(
        [this](mdl::callcontrol::RequestStatus status, const mdl::callcontrol::OperationResult& result) {
          OnCallControlQueryDevicesStatusChanged(status, result);
        });
  }
  if (auto* routing = services_.callRouting) {
    using mdl::callrouting::OperationResult;
    using mdl::callrouting::RequestStatus;
    // Makes the slots for the three request kinds, which differ just in their label. The label is
    // captured as a bare pointer, so it must outlive the connection; string literals do.
    const auto status = [this](const char* what) {
      return [this, what](RequestStatus status, const OperationResult& result) {
        OnCallRoutingStatus(what, status, result);
      };
    };
    routingConnections_.push_back(routing->ConnectOnSetCallRoutingStatusChanged(status("Set")));
    routingConnections_.push_back(routing->ConnectOnGetCallRoutingStatusChanged(status("Get")));
    routingConnections_.push_back(routing->ConnectOnQueryCallRoutingStatusChanged(status("Query")));
    routingConnections_.push_back(routing->ConnectOnCurrentCallRoutingChanged([this](const auto&) {
      BLOG_TRACE(gui) << L"Handle Outbound Call Routing Updated";
      Refresh();
    }));
  }
  // Comes last, when the item and the connections are in place, so the row is right at once and
  // does not wait for a first signal.
  HandleSignedIn(SignedIn());
  UpdateLiveAidItem(SignedIn());
}

// Falls back to the placeholder both without a configuration and, as the default given to
// GetDomain, for a configuration that has no domain.
std::wstring PresenceLiveAidItem::Domain() const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return remote ? remote->GetDomain(kPlaceholderDomain) : std::wstring(kPlaceholderDomain);
}

std::wstring PresenceLiveAidItem::UserId() const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return remote ? remote->GetUserId(L"unknown") : std::wstring(L"unknown");
}

// Shows "Fetching..." while the current caller ID is unknown, and asks the server for it as part
// of building the row. The answer comes back through the signal for a changed current routing,
// which rebuilds the row with the real text.
void PresenceLiveAidItem::AddCallerIdMember() {
  auto* routing = services_.callRouting;
  const auto current = routing ? routing->GetCurrentCallRouting() : nullptr;
  const std::wstring text =
      NoticeText("Caller ID") + L": " + (current ? GetCallerIdText(current) : NoticeText("Fetching..."));
  if (routing && services_.serverAddress && services_.callsTicket) {
    // Asked again at each rebuild until the server has told it; the list
    // too, for the menu.
    if (!current) routing->GetCallRouting(services_.serverAddress(), Domain(), UserId(), services_.callsTicket());
    // A rebuild while the query is under way must not send a second one, and rebuilds can follow
    // each other quickly because many signals cause them.
    if (routing->GetCallRoutingTargets().empty() &&
        routing->GetQueryCallRoutingStatus() != mdl::callrouting::RequestStatus::Sent) {
      routing->QueryCallRouting(services_.serverAddress(), Domain(), UserId(), services_.callsTicket());
    }
  }
  auto& member = item_->AddMember(text);
  member.SetToolTip(NoticeFormat("Click here to change caller id.\nCurrent caller id is %1%.", text));
  // The content is asked for when the menu opens, so it shows the targets of that moment and not
  // those of the last rebuild. The connections are kept with the other member connections because
  // they end with the member at the next rebuild.
  memberConnections_.push_back(member.ConnectOnMenuContent([this] { return GetCallerIdMenuContent(); }));
  memberConnections_.push_back(member.ConnectOnMenuSelected(
      [this](int index, const std::wstring& chosen) { OnCallerIdMenuSelected(index, chosen); }));
}

// Has three outcomes. Too many targets open the separate caller ID view, where there is one, and
// give an empty menu; no targets give one disabled line; otherwise there is a checkable line for
// each target, with the active one checked.
std::vector<MenuContent> PresenceLiveAidItem::GetCallerIdMenuContent() {
  std::vector<MenuContent> entries;
  const auto targets = services_.callRouting ? services_.callRouting->GetCallRoutingTargets()
                                             : mdl::callrouting::CallRoutingTargets();
  if (targets.size() > kMaxCallerIdsInMenu) {
    if (services_.showCallerIds) services_.showCallerIds();
    return entries;
  }
  if (targets.empty()) {
    MenuContent none;
    none.text = NoticeText("No caller ids");
    none.enabled = false;
    entries.push_back(none);
    return entries;
  }
  int id = 1;
  // No target is skipped, so the entry's place in the menu equals the target's place in the list.
  // OnCallerIdMenuSelected relies on this; leaving out a target here would make it set the wrong
  // one. The tags start at 1 and are not used for the choice.
  for (const auto& target : targets) {
    MenuContent entry;
    entry.text = GetCallerIdText(target);
    entry.checkable = true;
    entry.checked = target && target->IsActive();
    entry.tag = id++;
    entries.push_back(entry);
  }
  return entries;
}

void PresenceLiveAidItem::OnCallerIdMenuSelected(int index, const std::wstring& text) {
  auto* routing = services_.callRouting;
  if (!routing || !services_.serverAddress || !services_.callsTicket) return;
  const auto& targets = routing->GetCallRoutingTargets();
  // The list may have changed while the menu was open: only a line that is
  // still the one chosen is set.
  if (index < 0 || static_cast<std::size_t>(index) >= targets.size()) return;
  const auto& target = targets[static_cast<std::size_t>(index)];
  // An empty text skips the comparison and trusts the place alone. The disabled "No caller ids"
  // line cannot get this far: with no targets, index 0 already fails the range check above.
  if (!target || (!text.empty() && GetCallerIdText(target) != text)) return;
  routing->SetCallRouting(services_.serverAddress(), Domain(), UserId(), services_.callsTicket(), target);
}

void PresenceLiveAidItem::OnCallRoutingStatus(const char* what, mdl::callrouting::RequestStatus status,
                                              const mdl::callrouting::OperationResult& result) {
  BLOG_TRACE(gui) << L"Handle " << what << L" CallRouting Status Changed. Status=" << static_cast<int>(status)
                  << L" httpresponsecode=" << result.httpResponseCode;
  // Without the caller ID feature the row has no such member, so failures of these requests are
  // not the user's concern either.
  if (!HasFeature(mdl::feature::kOutboundCallerId) || status != mdl::callrouting::RequestStatus::Completed) return;
  const bool failed = result.httpResponseCode >= 400 || result.errorCode != 0;
  const std::string kind(what);
  if (!failed) {
    // A successful "Get" or "Query" needs nothing here: a new current routing has its own signal,
    // and the list of targets is read when the menu opens.
    if (kind == "Set") Refresh();
    return;
  }
  // The HTTP code is preferred; when it is 0 the error code stands in. HTTP 503 gives "503", while
  // HTTP 0 with error 7 gives "7".
  const std::wstring code = std::to_wstring(result.httpResponseCode != 0 ? result.httpResponseCode : result.errorCode);
  if (kind == "Set") {
    ShowFailureNotice(NoticeText("Failed to set caller id..."), L"Setting caller id failed: " + code);
  } else if (kind == "Get") {
    ShowFailureNotice(NoticeText("Failed to retrieve current caller id..."),
                      L"Querying current caller id failed: " + code);
  } else {
    ShowFailureNotice(NoticeText("Failed to retrieve available caller ids..."),
                      L"Querying available caller ids failed: " + code);
  }
}

PresenceLiveAidItem::~PresenceLiveAidItem() {
  BLOG_TRACE(gui) << L"PresenceLiveAidItem destructor";
  // These slots capture this and work on item_, so they are cut in the body, before the fields are
  // destroyed.
  memberConnections_.clear();
  routingConnections_.clear();
  presenceSetDone_.reset();
  presenceChanged_.reset();
}

// Without a presence manager this is a blank activity, which callers read as one without an end
// time.
mdl::presence::IPersonalPresenceManager::Activity PresenceLiveAidItem::CurrentActivity() const {
  return services_.presence ? services_.presence->GetActivity() : mdl::presence::IPersonalPresenceManager::Activity();
}

bool PresenceLiveAidItem::SignedIn() const { return services_.signedIn && services_.signedIn(); }

// False until there is a configuration, so whatever depends on a feature stays off before the
// settings are in.
bool PresenceLiveAidItem::HasFeature(const wchar_t* name) const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return remote && remote->IsFeatureEnabled(name);
}

void PresenceLiveAidItem::Refresh() { UpdateLiveAidItem(SignedIn()); }

void PresenceLiveAidItem::HandleSignedIn(bool signedIn) {
  BLOG_TRACE(gui) << L"Handle Signed In: " << signedIn;
  // A diversion meant for a presence of the last session is not set later.
  if (!signedIn) {
    diversionPending_ = false;
    // With both connections cut, the answer of a dialog still open at the sign-out no longer
    // reaches this object and cannot set a presence in the next session.
    customSelected_.disconnect();
    customCancelled_.disconnect();
    customDialog_.reset();
  }
}

// The current time is a parameter so that the text depends on nothing but the presence and the
// caller's clock. An end that cannot be read gives an empty tip.
std::wstring PresenceLiveAidItem::PresenceToolTip(const boost::posix_time::ptime& nowLocal) const {
  const auto activity = CurrentActivity();
  const std::wstring end = activity.expiration.value_or(std::wstring());
  if (end.empty()) {
    return NoticeText("Click here to change presence and when it ends.\nCurrent presence has no end time.");
  }
  // The presence manager cannot be null here: without one CurrentActivity has no expiration, and
  // the branch above has returned.
  if (services_.presence->IsActivityExpired()) {
    return NoticeText("Click here to change presence and when it ends.\nCurrent presence has expired.");
  }
  boost::posix_time::ptime local;
  if (!mdl::ParseIsoDateTimeToLocal(end, local)) return std::wstring();
  std::wstring when;
  const tm parts = boost::posix_time::to_tm(local);
  const wxDateTime shown(parts);
  // The date is left out for an end on the current day. At 10:00, an end at 14:30 today reads
  // "14:30"; an end at 09:00 tomorrow reads as the date followed by "09:00".
  if (local.date() == nowLocal.date()) {
    when = shown.Format("%H:%M").ToStdWstring();
  } else {
    when = (shown.FormatDate() + " " + shown.Format("%H:%M")).ToStdWstring();
  }
  return NoticeFormat("Click here to change presence and when it ends.\nCurrent presence ends at %1%.", when);
}

// Builds the whole row anew from the services' current values, so it can be called after any
// change and as often as needed. Signed out, or without a presence manager, the row is emptied and
// hidden but item_ stays for the next sign-in.
void PresenceLiveAidItem::UpdateLiveAidItem(bool signedIn) {
  BLOG_TRACE(gui) << L"PresenceLiveAidItem::UpdateLiveAidItem isSignedIn:" << signedIn;
  // The connections belong to members that the next line removes, so they go first. Without this
  // the list would grow with each rebuild.
  memberConnections_.clear();
  item_->ClearMembers();
  if (!signedIn || !services_.presence) {
    BLOG_TRACE(gui) << L"Not signed in: hide presence in LiveAid";
    item_->Hide();
    return;
  }
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  const auto activity = services_.presence->GetActivity();
  std::wstring name;
  mdl::IRemoteSettings::Activity known;
  // An activity the configuration does not know leaves the name empty, and the row then offers
  // "Set your presence" in its place.
  if (remote && remote->FindActivity(activity.id, known)) name = known.text;
  const std::wstring end = activity.expiration.value_or(std::wstring());
  // Chooses the pictures by the header behind them: a dark header takes the light variants, a
  // light one the dark variants. Without the callback the header counts as light.
  const bool dark = services_.headerBrandingDark && services_.headerBrandingDark();
  const std::wstring tip = PresenceToolTip(boost::posix_time::second_clock::local_time());

  // Gives a member the presence menu. The presence text, the diversion button and the end time
  // button share it, so a click on any of them offers the same choices.
  const auto withMenu = [this](mdl::ILiveAidItemMember& member) {
    memberConnections_.push_back(member.ConnectOnMenuContent([this] { return GetPresenceMenuContent(); }));
    memberConnections_.push_back(member.ConnectOnMenuSelected(
        [this](int index, const std::wstring& text) { OnPresenceMenuSelected(index, text); }));
  };

  item_->AddMember(remote ? remote->GetDisplayName() : std::wstring());
  if (remote && remote->IsFeatureEnabled(mdl::feature::kOutboundCallerId)) AddCallerIdMember();
  // A presence without an activity of the configuration still offers the
  // menu to set one.
  withMenu(item_->AddMember(name.empty() ? NoticeText("Set your presence") : name).SetToolTip(tip));
  const std::wstring divert = services_.diversion ? services_.diversion->GetDiversionNumber() : std::wstring();
  if (!divert.empty()) {
    auto& button = item_->AddButton(dark ? L"diversion_small_light.png" : L"diversion_small_dark.png");
    button.SetToolTip(NoticeFormat("Click here to change activity diversion.\nCurrent divert is to %1%.", divert));
    withMenu(button);
  }
  // An expired end keeps its button, with another picture; the button is missing just when the
  // presence has no end at all.
  if (!end.empty()) {
    const bool expired = services_.presence->IsActivityExpired();
    const std::wstring picture = expired ? (dark ? L"timed_expired_light.png" : L"timed_expired_dark.png")
                                         : (dark ? L"timed_normal_light.png" : L"timed_normal_dark.png");
    auto& button = item_->AddButton(picture);
    button.SetToolTip(tip);
    withMenu(button);
  }
  item_->AddMember(L" ");
  auto& note = item_->AddEditField(services_.presence->GetNote());
  note.SetToolTip(NoticeText("Click here to edit the note"))
      .SetFocusedToolTip(NoticeText("Edit note, leave field to save it"))
      .SetHintText(NoticeText("<Enter note>"));
  memberConnections_.push_back(note.ConnectOnEdited([this](const std::wstring& text) { OnNoteEdited(text); }));
  // The list places the newest row of a type first by this stamp, so it is set before the row is
  // shown.
  item_->UpdateTimeStamp();
  item_->Show();
}

void PresenceLiveAidItem::OnNoteEdited(const std::wstring& note) {
  BLOG_TRACE(gui) << L"Handle Note Edited: " << note;
  // The hint is not a note: a field reporting the hint text leaves the stored note alone. An empty
  // text does go through and empties the note.
  if (note == NoticeText("<Enter note>") || !services_.presence) return;
  services_.presence->SetNote(note);
}

void PresenceLiveAidItem::OnPresenceSetDone(long code) {
  BLOG_TRACE(gui) << L"Handle Presence done. ResponseCode=" << code;
  // Code 0 means the presence was taken, which is what a diversion chosen with it waits for. With
  // none pending the call does nothing.
  if (code == 0) {
    SendPendingDiversion();
    return;
  }
  // The diversion waits for a presence change that is taken.
  ShowFailureNotice(NoticeText("Failed to set presence"), NoticeFormat("Cannot set presence. Code=%1%", code));
}

void PresenceLiveAidItem::OnCallControlQueryDevicesStatusChanged(mdl::callcontrol::RequestStatus status,
                                                                 const mdl::callcontrol::OperationResult& result) {
  BLOG_TRACE(gui) << L"Handle CallControl Query DeviceStatus Changed. Status=" << static_cast<int>(status)
                  << L" httpresponsecode=" << result.httpCode;
  // Without call control the devices are not the user's concern.
  if (!services_.callControlEnabled || !services_.callControlEnabled()) return;
  if (status != mdl::callcontrol::RequestStatus::Completed || result.httpCode < 400) return;
  ShowFailureNotice(NoticeText("Failed to retrieve call control devices..."),
                    L"Querying call control devices failed: " + std::to_wstring(result.httpCode));
}

// Sends the diversion stored by a shortcut or by the custom activity dialog. The flag tells
// whether there is one, not the number, because an empty number is also a request: a shortcut with
// diversion mode 2 stores one.
void PresenceLiveAidItem::SendPendingDiversion() {
  if (!diversionPending_ || !HasFeature(mdl::feature::kDiversion)) return;
  if (services_.diversion && services_.serverAddress && services_.callsTicket) {
    services_.diversion->SetDiversion(services_.serverAddress(), Domain(), UserId(), services_.callsTicket(),
                                      pendingDiversionNumber_, true);
  }
  // Forgotten once handled, so that a later presence change does not set the same diversion again.
  pendingDiversionNumber_.clear();
  diversionPending_ = false;
}

void PresenceLiveAidItem::OpenCustomActivity() {
  // There is one dialog at a time: asking again while it is open brings it to the front and keeps
  // what has been entered.
  if (customDialog_) {
    customDialog_->ShowAndRaise();
    return;
  }
  if (!services_.presence) return;
  CustomActivityRequest request;
  const auto current = services_.presence->GetActivity();
  const std::wstring expiration = current.expiration.value_or(std::wstring());
  // Without an end time the dialog starts from the current time, but endTimeSet stays unset, so
  // the time is a proposal and not a chosen end.
  if (expiration.empty()) {
    request.endTime = boost::posix_time::second_clock::local_time();
  } else if (!mdl::ParseIsoDateTimeToLocal(expiration, request.endTime)) {
    BLOG_WARNING(gui) << L"Custom activity: the end " << expiration << L" cannot be read";
    return;
  } else {
    request.endTimeSet = true;
  }
  request.currentActivity = current.id;
  request.diversionNumber = services_.diversion ? services_.diversion->GetDiversionNumber() : std::wstring();
  request.availability = services_.presence->GetAvailability();
  request.offerActivityDiversion = true;
  request.userId = UserId();
  request.domain = Domain();
  // The menu handler checks that this callback is set before it comes here; calling an empty
  // std::function would throw. A null result means no dialog was opened, and nothing is connected.
  customDialog_ = services_.openCustomActivity(request);
  if (!customDialog_) return;
  customSelected_ = customDialog_->ConnectOnActivitySelected(
      [this](const CustomActivityAnswer& answer) { OnCustomActivitySelected(answer); });
  // The dialog destroys itself after either report; only the handle goes.
  customCancelled_ = customDialog_->ConnectOnCancelled([this] { customDialog_.reset(); });
}

void PresenceLiveAidItem::OnCustomActivitySelected(const CustomActivityAnswer& answer) {
  // The handle goes before any early return, so that the next request opens a new dialog whatever
  // becomes of this answer.
  customDialog_.reset();
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  if (!remote || !services_.presence) return;
  const auto& activities = remote->GetActivities();
  // The dialog listed the activities of its own moment.
  if (answer.activityIndex < 0 || static_cast<std::size_t>(answer.activityIndex) >= activities.size()) {
    BLOG_WARNING(gui) << L"Custom activity " << answer.activityIndex << L" is not in the list";
    return;
  }
  const std::wstring& id = activities[static_cast<std::size_t>(answer.activityIndex)].id;
  // The availability from the dialog counts just when the configuration allows overriding it;
  // otherwise it is sent as not given.
  const mdl::presence::Availability availability =
      HasFeature(mdl::feature::kAvailabilityOverride) ? answer.availability : mdl::presence::kAvailabilityNotGiven;
  // A default ptime is not a date and stands for no fixed end. "Until next workday" wins over an
  // entered time: with both set, the end is left blank and the flag alone is passed on.
  const boost::posix_time::ptime end =
      answer.endTimeSet && !answer.untilNextWorkday ? answer.endTime : boost::posix_time::ptime();
  const bool diversions = HasFeature(mdl::feature::kActivityDiversion) || HasFeature(mdl::feature::kDiversion);
  // Stored before SetActivity is called, so that the report of the taken presence finds it.
  if (HasFeature(mdl::feature::kDiversion) && answer.setDiversion) {
    diversionPending_ = true;
    pendingDiversionNumber_ = answer.diversionNumber;
  }
  // The last argument asks for the activity's premapped diversion, which must not compete with one
  // entered in the dialog. With a diversion feature on, setDiversion true gives false here, and
  // setDiversion false gives true.
  services_.presence->SetActivity(id, availability, answer.untilNextWorkday, end, diversions && !answer.setDiversion);
}

// The notice is given away and not kept, so rebuilding or hiding the presence row does not take it
// down, and several failures can stand side by side. The detail is plain text such as "Cannot set
// presence. Code=5".
void PresenceLiveAidItem::ShowFailureNotice(const std::wstring& text, const std::wstring& detail) {
  auto notice =
      std::make_unique<LiveAidItem>(services_.manager, mdl::ILiveAidItem::MessageType, LiveAidItem::CloseByType);
  notice->AddMember(text);
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  if (!detail.empty()) notice->SetMoreInfoUrl(detail);
  LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::ShortLifetime, 0);
}

std::wstring PresenceLiveAidItem::GetActivityIconName(const mdl::IRemoteSettings::Activity& activity) {
  // Just the availabilities 0 and 1 have a picture; for any other value the menu entry gets an
  // empty bitmap name.
  if (activity.available != 0 && activity.available != 1) return std::wstring();
  return GetPresenceStatusIconName(activity);
}




std::wstring PresenceLiveAidItem::FormatMinutes(long n, bool longForm) { return FormatShortcutMinutes(n, longForm); }

bool PresenceLiveAidItem::GetDurationText(int durationType, long minutes, std::wstring& text, bool longForm) {
  return GetShortcutDurationText(durationType, minutes, text, longForm);
}

std::wstring PresenceLiveAidItem::GetImageFileName(const std::wstring& imageId, bool big) {
  return GetShortcutImageFileName(imageId, big);
}

// Lists the shortcuts, then the activities, then the commands. It runs when the menu opens and
// again in OnPresenceMenuSelected, which compares places, so the order must follow from the
// services' state alone.
std::vector<MenuContent> PresenceLiveAidItem::GetPresenceMenuContent() const {
  std::vector<MenuContent> entries;
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  const mdl::IRemoteSettings::Activities activities =
      remote ? remote->GetActivities() : mdl::IRemoteSettings::Activities();
  const bool untilNextWorkingDay = remote && remote->IsFeatureEnabled(mdl::feature::kPresenceUntilNextWorkingDay);
  // Shortcuts and activities share this running tag. The command ids must lie outside the numbers
  // it can reach, because the selection looks at the tag first and would take such an entry for a
  // command.
  int next = 1;
  const auto command = [&](const char* text, int id, bool enabled) {
    MenuContent entry;
    entry.text = NoticeText(text);
    entry.tag = id;
    entry.enabled = enabled;
    entries.push_back(entry);
  };
  const auto separator = [&] {
    MenuContent entry;
    entry.separator = true;
    entries.push_back(entry);
  };
  if (services_.shortcuts) {
    for (const auto& shortcut : services_.shortcuts->GetCachedShortcuts()) {
      if (!shortcut) continue;
      // Duration type 1 lasts until the next working day and is left out when the configuration
      // does not offer that.
      if (shortcut->GetDurationType() == 1 && !untilNextWorkingDay) continue;
      mdl::IRemoteSettings::Activity activity;
      // A shortcut whose activity the configuration lacks is still listed, but disabled and
      // without the activity's text. A shortcut "Lunch" for an activity "Away" reads "Lunch :
      // Away, " followed by its duration.
      const bool defined = remote && remote->FindActivity(shortcut->GetActivityId(), activity);
      MenuContent entry;
      entry.text = shortcut->GetName() + L" : ";
      if (defined) entry.text += activity.text + L", ";
      std::wstring duration;
      if (GetDurationText(shortcut->GetDurationType(), shortcut->GetDurationMinutes(), duration, false)) {
        entry.text += duration;
      }
      entry.bitmapName = GetImageFileName(shortcut->GetImageId(), false);
      entry.enabled = defined;
      entry.data = shortcut->GetActivityId();
      // The shortcut's id in data2 is what tells a shortcut from a plain activity at the
      // selection; the activity entries below leave it empty.
      entry.data2 = shortcut->GetId();
      entry.tag = next++;
      entries.push_back(entry);
    }
  }
  command("Edit shortcuts...", kEditShortcutsId, static_cast<bool>(services_.showShortcuts));
  separator();
  for (const auto& activity : activities) {
    MenuContent entry;
    entry.text = activity.text;
    entry.bitmapName = GetActivityIconName(activity);
    entry.data = activity.id;
    entry.tag = next++;
    entries.push_back(entry);
  }
  separator();
  command("Custom activity...", kCustomActivityId, static_cast<bool>(services_.openCustomActivity));
  const auto current = CurrentActivity();
  // Enabled just while the presence has an end that can be taken away.
  command("No end time", kNoEndTimeId, !current.expiration.value_or(std::wstring()).empty());
  // Without the presence API the line is missing altogether; with it, but without a view to open,
  // it is shown disabled.
  if (services_.presenceApi && services_.presenceApi()) {
    command("Future presence...", kFuturePresenceId, static_cast<bool>(services_.showFuturePresence));
  }
  if (remote && remote->IsFeatureEnabled(mdl::feature::kActivityDiversion)) {
    command("Activity diversion...", kActivityDiversionId, static_cast<bool>(services_.showActivityDiversions));
  }
  return entries;
}

void PresenceLiveAidItem::OnPresenceMenuSelected(int index, const std::wstring& text) {
  const std::vector<MenuContent> entries = GetPresenceMenuContent();
  // The row reports the entry's place in the whole menu; a menu built
  // anew that no longer holds that entry there does nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const MenuContent& entry = entries[static_cast<std::size_t>(index)];
  // Separators count as places too. With two shortcuts listed, places 0 and 1 are the shortcuts, 2
  // is "Edit shortcuts...", 3 the separator and 4 the first activity.
  if (entry.separator || !entry.enabled || (!text.empty() && entry.text != text)) {
    BLOG_TRACE(gui) << L"Presence menu: entry " << index << L" \"" << text << L"\" is gone";
    return;
  }
  switch (entry.tag) {
    case kEditShortcutsId:
      if (services_.showShortcuts) services_.showShortcuts();
      return;
    case kCustomActivityId:
      if (services_.openCustomActivity) OpenCustomActivity();
      return;
    case kNoEndTimeId:
      if (services_.presence) {
        // Sets the same activity again with a blank end, which is how the end time is removed. The
        // availability is not given and no premapped diversion is asked for.
        services_.presence->SetActivity(services_.presence->GetActivity().id, mdl::presence::kAvailabilityNotGiven,
                                        false, boost::posix_time::ptime(), false);
      }
      return;
    case kFuturePresenceId:
      if (services_.showFuturePresence) services_.showFuturePresence();
      return;
    case kActivityDiversionId:
      if (services_.showActivityDiversions) services_.showActivityDiversions();
      return;
    default:
      break;
  }
  // What is left is a shortcut or an activity, told apart by data2.
  if (!entry.data2.empty()) {
    ApplyShortcut(entry.data2);
  } else {
    ApplyActivity(entry.data);
  }
}

void PresenceLiveAidItem::ApplyActivity(const std::wstring& activityId) {
  if (!services_.presence) return;
  // With diversions the activity's premapped one goes with it.
  const bool diversions = HasFeature(mdl::feature::kActivityDiversion) || HasFeature(mdl::feature::kDiversion);
  services_.presence->SetActivity(activityId, mdl::presence::kAvailabilityNotGiven, false, boost::posix_time::ptime(),
                                  diversions);
}

// Finds the shortcut by its id in the present cache, since the cache may have changed after the
// menu was built; an id no longer there does nothing.
void PresenceLiveAidItem::ApplyShortcut(const std::wstring& shortcutId) {
  if (!services_.presence || !services_.shortcuts) return;
  boost::shared_ptr<mdl::presence::IShortcut> found;
  for (const auto& shortcut : services_.shortcuts->GetCachedShortcuts()) {
    if (shortcut && shortcut->GetId() == shortcutId) {
      found = shortcut;
      break;
    }
  }
  if (!found) return;
  const bool override = HasFeature(mdl::feature::kAvailabilityOverride);
  // The shortcut's own availability is used just with the override feature; without it the
  // availability is sent as not given.
  const mdl::presence::Availability availability =
      override ? (found->IsAvailable() ? mdl::presence::kAvailable : mdl::presence::kNotAvailable)
               : mdl::presence::kAvailabilityNotGiven;
  // Without a diversion of its own the activity's premapped one is used.
  const bool defaultDiversion = found->GetDiversionMode() == 0;
  boost::posix_time::ptime end;
  const int type = found->GetDurationType();
  // The duration type chooses the end. Type 0 leaves it blank, type 1 leaves it blank too and
  // passes the next workday flag below, and any other type counts the shortcut's minutes: 30
  // minutes gives the end time the shortcut manager works out for 30.
  if (type != 0 && type != 1) end = services_.shortcuts->GetEndTime(found->GetDurationMinutes());
  // The shortcut's own diversion follows once the presence is taken.
  const bool diversions = HasFeature(mdl::feature::kActivityDiversion) || HasFeature(mdl::feature::kDiversion);
  if (diversions && !defaultDiversion) {
    diversionPending_ = true;
    // Mode 2 stores an empty number, and modes other than 0 and 2 store the shortcut's phone
    // number. Mode 0 does not come here and leaves the diversion to the activity's premapped one.
    pendingDiversionNumber_ = found->GetDiversionMode() == 2 ? std::wstring() : found->GetDiversionPhoneNumber();
  }
  services_.presence->SetActivity(found->GetActivityId(), availability, type == 1, end, defaultDiversion);
}

}  // namespace gui
