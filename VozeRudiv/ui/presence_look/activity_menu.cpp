/*
 * Lists the presence entries for one contact and carries out the one chosen. The entries follow
 * from the contact's rights and the current configuration, worked out once for the list and again
 * for the chosen index, so both must keep the same order. An activity or "No end time" goes
 * straight to the presence setter. A custom activity may first wait for the diversion number, then
 * opens a dialog whose answer goes to that setter. The setter's done signal, a cancelled dialog
 * and failures on that way meet in NotifyChanged, which tells the owner from a timer.
 */
#include "ui/presence_look/activity_menu.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/date_time_text.h"
#include "engine/diversion/idiversion_mapping_manager.h"
#include "engine/presence/ipresentity.h"
#include "ui/base/placeholder_domain.h"
#include "ui/base/translate.h"
#include "ui/controls/look_helpers.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

PresenceRequest PresenceAsItStands(const mdl::IPresentity& presentity) {
  PresenceRequest request;
  request.activityId = presentity.GetActivity();
  // ToBool gives a number with more than two meanings, and only 1 counts as available. Whatever
  // else it returns is sent as 0.
  request.availability = brisol::ToBool(presentity.GetFuturePresenceAvailable()) == 1 ? 1 : 0;
  // The end time goes along, so sending a new note or role doesn't turn a limited activity into an
  // open-ended one.
  request.endTime = presentity.GetActivityExpiration();
  request.role = presentity.GetRole();
  request.note = presentity.GetNote();
  return request;
}

namespace {

std::wstring ActivityBitmap(const mdl::IRemoteSettings::Activity& activity) {
  // Only 0 and 1 have an icon. An activity with any other availability is listed with its text
  // alone.
  if (activity.available != 0 && activity.available != 1) return std::wstring();
  return GetPresenceStatusIconName(activity);
}

}  // namespace

ActivityMenu::ActivityMenu(ActivityContact contact, bool withDiversion, ActivityMenuServices services)
    : contact_(std::move(contact)), services_(std::move(services)), withDiversion_(withDiversion) {
  // NotifyChanged uses the timers without a check, so they must be set before anything can report.
  if (!services_.timers) services_.timers = &mdl::GlibTimerSource();
  // A presence that was sent ends the menu through this signal. The actions that call SetPresence
  // therefore report nothing themselves.
  if (services_.presenceSetter)
    setterDoneConnection_ = services_.presenceSetter->ConnectOnDone([this] { NotifyChanged(); });
  // Done ahead of the click, so that the manager, user id and domain are ready when "Custom
  // activity..." is chosen. Only WRITE access is enough.
  if (withDiversion_ && contact_.presentity && contact_.presentity->GetDiversionAccess() == L"WRITE") InitDiversion();
}

// Defined here and not in the header, where IOneShotTimer is only declared: the unique_ptr members
// need the whole type to delete it.
ActivityMenu::~ActivityMenu() = default;

bool ActivityMenu::HasActivityRights() const {
  return contact_.presentity && contact_.presentity->IsActivityUpdateAllowed();
}

bool ActivityMenu::ShowsFuturePresence() const {
  if (!contact_.presentity) return false;
  const std::wstring permission = contact_.presentity->GetFuturePresencePermission();
  return permission == L"READ" || permission == L"WRITE";
}

// Without settings the list is empty, and a contact with rights still gets the fixed entries.
mdl::IRemoteSettings::Activities ActivityMenu::CurrentActivities() const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return remote ? remote->GetActivities() : mdl::IRemoteSettings::Activities();
}

std::vector<MenuContent> ActivityMenu::GetMenuContents() const {
  std::vector<MenuContent> entries;
  const bool rights = HasActivityRights();
  if (rights) {
    for (const auto& activity : CurrentActivities()) {
      MenuContent entry;
      entry.text = activity.text;
      entry.bitmapName = ActivityBitmap(activity);
      entries.push_back(entry);
    }
    // Only a line in the menu: it takes no index, and ActivityMenuAction doesn't count it.
    MenuContent separator;
    separator.separator = true;
    entries.push_back(separator);
    MenuContent custom;
    custom.text = Tr("Custom activity...");
    entries.push_back(custom);
  }
  if (ShowsFuturePresence()) {
    MenuContent future;
    future.text = Tr("Future presence...");
    entries.push_back(future);
  }
  if (rights) {
    MenuContent noEnd;
    noEnd.text = Tr("No end time");
    // Greyed out rather than left out when there is no end time to remove.
    noEnd.enabled = !contact_.presentity->GetActivityExpiration().empty();
    entries.push_back(noEnd);
  }
  return entries;
}

// With rights and three activities, 0 to 2 are the activities, 3 is the custom one, 4 future
// presence and 5 "No end time". If future presence isn't shown, "No end time" is 4. Without rights
// only future presence can be there, at 0.
bool ActivityMenu::ActivityMenuAction(int index, const std::wstring& menuText) {
  const auto activities = CurrentActivities();
  // -1 stands for no rights and differs from 0, which is a contact with rights but no configured
  // activities: there the custom entry has index 0.
  const int n = HasActivityRights() ? static_cast<int>(activities.size()) : -1;
  if (index >= 0 && index < n) {
    PresenceRequest request;
    request.activityId = activities[static_cast<size_t>(index)].id;
    request.role = contact_.presentity->GetRole();
    request.note = contact_.presentity->GetNote();
    if (!services_.presenceSetter) return false;
    services_.presenceSetter->SetPresence(contact_, request);
    return true;
  }
  int next = n;
  if (n >= 0 && index == next++) return SetCustomActivity();
  // `next` moves on only if the entry is shown, since && stops before the increment otherwise.
  // That keeps the index of "No end time" right in both cases.
  if (ShowsFuturePresence() && index == (n < 0 ? 0 : next++)) return SetFuturePresence();
  if (n >= 0 && index == next) return SetNoEndTime();
  BLOG_TRACE(brisol::log_channel::gui) << L"Failed to Act on the presence Information where index is " << index
                                       << L" and menuText is " << menuText;
  return false;
}

bool ActivityMenu::SetCustomActivity() {
  if (!HasActivityRights()) return false;
  if (withDiversion_ && contact_.presentity->GetDiversionAccess() == L"WRITE") {
    // True means only that the query is under way. The dialog follows from its answer or its
    // timeout, so none may be opened here.
    if (QueryDiversionNumber()) return true;
    BLOG_TRACE(brisol::log_channel::general)
        << L"Falied to fetch Diversion Number, hence creating Custom Activity Dialog without Set Diversion Option";
  }
  ShowCustomActivityDialog(false);
  return true;
}

bool ActivityMenu::SetFuturePresence() {
  // READ is enough to open the window. The first flag handed over below says whether it may also
  // write.
  if (!ShowsFuturePresence() || !services_.openFuturePresence) return false;
  const auto& p = *contact_.presentity;
  services_.openFuturePresence(contact_, p.GetFuturePresencePermission() == L"WRITE", p.IsActivityUpdateAllowed(),
                               p.IsRoleUpdateAllowed(), p.IsNoteUpdateAllowed());
  return true;
}

bool ActivityMenu::SetNoEndTime() {
  // The rights come first because they also prove that there is a presentity, which the next
  // condition uses.
  if (!HasActivityRights() || contact_.presentity->GetActivityExpiration().empty() || !services_.presenceSetter)
    return false;
  const auto& p = *contact_.presentity;
  // The presence as it stands, but with endTime left out: that omission is the whole change.
  PresenceRequest request;
  request.activityId = p.GetActivity();
  request.availability = brisol::ToBool(p.GetFuturePresenceAvailable()) == 1 ? 1 : 0;
  request.role = p.GetRole();
  request.note = p.GetNote();
  services_.presenceSetter->SetPresence(contact_, request);
  return true;
}

void ActivityMenu::InitDiversion() {
  if (services_.makeDiversionManager) diversionManager_ = services_.makeDiversionManager();
  if (services_.makeDiversionMappingManager) diversionMappingManager_ = services_.makeDiversionMappingManager();
  // Diversion needs both managers. With either one missing, nothing is connected or queried here.
  if (!diversionManager_ || !diversionMappingManager_) return;
  diversionStatusConnection_ = diversionManager_->ConnectOnRequestStatusChanged(
      [this](mdl::diversion::RequestStatus s, const mdl::diversion::OperationResult& r) {
        OnQueryDiversionRequestStatusChanged(s, r);
      });
  // Must come before the two calls below, which pass on the user id and domain it fills in.
  FormUserIdAndDomain();
  diversionMappingManager_->QueryDiversionMappings(services_.serverAddress, domain_, userId_, services_.contactTicket);
  if (services_.presenceSetter) services_.presenceSetter->SetDiversion(diversionManager_, userId_, domain_);
}

void ActivityMenu::FormUserIdAndDomain() {
  if (contact_.remoteAddress.empty()) {
    BLOG_WARNING(brisol::log_channel::unknown) << L"Failed to form UserId and Domain, shall effect fetching diversion number";
    return;
  }
  // "user@host" gives "user" and "host", split at the first @. Without an @ both stay empty.
  const auto at = contact_.remoteAddress.find(L'@');
  if (at == std::wstring::npos) return;
  userId_ = contact_.remoteAddress.substr(0, at);
  domain_ = contact_.remoteAddress.substr(at + 1);
}

bool ActivityMenu::QueryDiversionNumber() {
  if (!diversionManager_) return false;
  // The flag and the timer are in place before the query goes out, so an answer that arrives
  // during the call itself would still be accepted.
  waitingForDiversion_ = true;
  // A query that is never answered still opens the dialog, without the
  // diversion option, instead of leaving the click without effect.
  if (services_.timers) {
    diversionTimeout_ = services_.timers->StartOneShot(kDiversionQueryTimeoutMs, [this] {
      BLOG_WARNING(brisol::log_channel::unknown) << L"No answer to the diversion number query: dialog without diversion";
      waitingForDiversion_ = false;
      ShowCustomActivityDialog(false);
    });
  }
  diversionManager_->QueryDiversion(services_.serverAddress, domain_, userId_, services_.contactTicket);
  return true;
}

void ActivityMenu::OnQueryDiversionRequestStatusChanged(mdl::diversion::RequestStatus status,
                                                        const mdl::diversion::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Query Diversion Request Changed. Status="
                                                << static_cast<int>(status) << L" httpresponsecode="
                                                << result.httpResponseCode;
  // Other states than Completed are only steps on the way. The flag drops an answer that comes
  // after the timeout, which would otherwise open a second dialog.
  if (status != mdl::diversion::RequestStatus::Completed || !waitingForDiversion_) return;
  waitingForDiversion_ = false;
  // The timeout's callback doesn't look at the flag, so the timer has to be gone before the dialog
  // opens.
  diversionTimeout_.reset();
  // Completed says that the request ended, not that it succeeded. Only a 200 brings a number worth
  // reading.
  if (result.httpResponseCode == 200) {
    diversionNumber_ = diversionManager_->GetDiversionNumber();
    ShowCustomActivityDialog(true);
  } else {
    BLOG_WARNING(brisol::log_channel::unknown)
        << L"Failed to fetch diversion number, where creating CustomActivity Dialogue with default diversions";
    ShowCustomActivityDialog(false);
  }
}

void ActivityMenu::ShowCustomActivityDialog(bool withDiversion) {
  // An earlier dialog may still be connected. Its late answer or cancel must not act for the new
  // one.
  dialogOkConnection_.disconnect();
  dialogCancelConnection_.disconnect();
  const auto& p = *contact_.presentity;
  CustomActivityRequest request;
  const std::wstring expiration = p.GetActivityExpiration();
  if (expiration.empty()) {
    // Only a starting value for the dialog: endTimeSet isn't set on this path, which tells it
    // apart from a real end time.
    request.endTime = boost::posix_time::second_clock::local_time();
  } else if (!mdl::ParseIsoDateTimeToLocal(expiration, request.endTime)) {
    // No dialog: the menu's work ends here.
    NotifyChanged();
    return;
  } else {
    request.endTimeSet = true;
  }
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  request.currentActivity = p.GetActivity();
  request.diversionNumber = diversionNumber_;
  request.available = brisol::ToBool(p.GetFuturePresenceAvailable()) == 1;
  request.offerActivityDiversion = withDiversion;
  // With diversion, the user and domain are those of the contact's address, the same ones the
  // mappings were queried with. Otherwise they come from the remote settings, with fixed values if
  // there are none.
  if (withDiversion) {
    request.mappings = diversionMappingManager_;
    request.userId = userId_;
    request.domain = domain_;
  } else {
    request.userId = remote ? remote->GetUserId(L"unknown") : L"unknown";
    request.domain = remote ? remote->GetDomain(kPlaceholderDomain) : kPlaceholderDomain;
  }
  dialogActivities_ = CurrentActivities();
  dialog_ = services_.openCustomActivity ? services_.openCustomActivity(request) : nullptr;
  // Without a dialog no answer or cancel will ever come, so the end is reported here.
  if (!dialog_) {
    NotifyChanged();
    return;
  }
  dialogOkConnection_ =
      dialog_->ConnectOnActivitySelected([this](const CustomActivityAnswer& a) { OnCustomActivityAccepted(a); });
  dialogCancelConnection_ = dialog_->ConnectOnCancelled([this] { NotifyChanged(); });
}

// NotifyChanged is called only where nothing is sent. After SetPresence the setter's done signal
// brings the report.
void ActivityMenu::OnCustomActivityAccepted(const CustomActivityAnswer& answer) {
  // The dialog listed the activities of its own moment; a newer
  // configuration may have others, or fewer.
  if (answer.activityIndex < 0 || static_cast<size_t>(answer.activityIndex) >= dialogActivities_.size() ||
      !services_.presenceSetter) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Custom activity " << answer.activityIndex << L" is not in the list";
    NotifyChanged();
    return;
  }
  PresenceRequest request;
  request.activityId = dialogActivities_[static_cast<size_t>(answer.activityIndex)].id;
  request.availability = answer.availability;
  if (answer.endTimeSet) {
    // Boost's special values, such as not-a-date-time or infinity, are no moment that could be
    // written as a date.
    if (answer.endTime.is_special()) {
      NotifyChanged();
      return;
    }
    request.endTime = mdl::ToIsoDateTimeString(answer.endTime);
  } else if (answer.untilNextWorkday) {
    // A fixed word goes where a date would stand. An end time that was set takes precedence over
    // it.
    request.endTime = L"untilnextworkingday";
  }
  const auto& p = *contact_.presentity;
  request.role = p.GetRole();
  request.note = p.GetNote();
  request.setDiversion = answer.setDiversion;
  request.diversionNumber = answer.diversionNumber;
  // Always the opposite of setDiversion, so exactly one of the two is true.
  request.forcePremappedDiversion = !answer.setDiversion;
  services_.presenceSetter->SetPresence(contact_, request);
}

void ActivityMenu::NotifyChanged() {
  // A timer that is set means a report is already due. The callback moves it out first, so
  // changedTimer_ is empty again by the time the slots run.
  if (changedTimer_) return;
  changedTimer_ = services_.timers->StartOneShot(0, [this] {
    // The owner may delete the menu in its slot: nothing of it is touched
    // after the emission, and the signal and timer outlive it.
    const auto timer = std::move(changedTimer_);
    const auto changed = changed_;
    (*changed)();
  });
}

}  // namespace gui
