/*
 * Tells the user that a call of theirs is running on another device and offers a "Move here" link.
 * The handler keeps two maps with one item per call, one for calls seen as remote dialogs and one
 * for calls reported by CTI, and each item owns a notice that it rebuilds from its call. Both
 * sources can report the same call, so a dialog item asks the handler whether CTI knows it and
 * then hides its own notice. That answer depends on the CTI list, which is why the handler
 * refreshes the dialog items on CTI events.
 */
#include "calls/remote_personal_calls/remote_personal_call_handler.h"

#include <vector>

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/cti/same_call.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace {

std::wstring Translated(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

}  // namespace

// Takes the settings as a function, asked anew for each text, so the item holds no settings
// pointer that could go stale. The call must not be null. The first refresh is made by hand
// because the call may already be confirmed, and the signal tells of later changes.
RemotePersonalCallItem::RemotePersonalCallItem(const mdl::IRemoteCallChannel::Ptr& call,
                                               std::function<mdl::IRemoteSettings*()> settings,
                                               KnownToTheServer knownToTheServer)
    : remoteCall_(call),
      settings_(std::move(settings)),
      knownToTheServer_(std::move(knownToTheServer)),
      notice_(std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::StateType, mdl::LiveAidItem::CloseByType)) {
  updatedConnection_ = remoteCall_->ConnectOnUpdated([this] { OnUpdated(); });
  OnUpdated();
}

// Makes an item for a CTI call; the remote call stays empty, which UpdateNotice checks for. The
// device manager may be null: the text then names no device and a click on the link does nothing.
RemotePersonalCallItem::RemotePersonalCallItem(const boost::shared_ptr<mdl::ICTICallChannel>& call,
                                               mdl::ICTIDeviceInfoManager* devices)
    : ctiCall_(call),
      devices_(devices),
      notice_(std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::StateType, mdl::LiveAidItem::CloseByType)) {
  stateChangedConnection_ = ctiCall_->ConnectOnStateChanged([this](auto) { UpdateCtiNotice(); });
  requestFailedConnection_ = ctiCall_->ConnectOnRequestFailed([this](mdl::ICTICallChannel::FailedRequest request) {
    // Failures of other requests leave the notice as it is.
    if (request != mdl::ICTICallChannel::FailedRequest::Move) return;
    BLOG_INFO(brisol::log_channel::gui) << L"The call could not be moved here";
    // Stays set through later state changes, so the failure remains readable until the next click
    // on the link clears it.
    moveFailed_ = true;
    UpdateCtiNotice();
  });
  UpdateCtiNotice();
}

RemotePersonalCallItem::~RemotePersonalCallItem() {
  // The connections go before the notice is hidden, so no report or click can reach an item that
  // is half destroyed.
  updatedConnection_.reset();
  stateChangedConnection_.reset();
  requestFailedConnection_.reset();
  moveHereConnection_.reset();
  notice_->Hide();
  BLOG_DEBUG(brisol::log_channel::gui) << L"The notice of the call on another device is gone";
}

void RemotePersonalCallItem::OnUpdated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Updated. Call: " << remoteCall_->GetCallId();
  UpdateNotice();
}

// True when the notice is on screen, its link is connected, and its texts match in number and
// order. A hidden notice gives false even with equal texts, so the caller goes on to rebuild and
// show it.
bool RemotePersonalCallItem::NoticeSays(const std::vector<std::wstring>& texts) const {
  if (!notice_->IsShown() || !moveHereConnection_) return false;
  const auto& members = notice_->GetMembers();
  if (members.size() != texts.size()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (members[i]->GetText() != texts[i]) return false;
  }
  return true;
}

// Ends in one of three ways: hidden because CTI has the call, shown with a link, or hidden because
// there is nothing to offer. The handler calls it too, when the CTI list may have changed the
// answer.
void RemotePersonalCallItem::UpdateNotice() {
  if (!remoteCall_) return;
  unsigned state = 0;
  const bool talking = remoteCall_->GetDialogState(state) && state == mdl::IRemoteCallChannel::Confirmed;
  // The call must be confirmed, on the user's own answer place, not local here, and open to
  // pick-up. A call that still rings fails the first test and gets no notice.
  const bool offered =
      talking && remoteCall_->IsOnOwnAnswerPlace() && !remoteCall_->IsLocalCall() && remoteCall_->CanPickUp();
  // The handler's search runs only for a call that would otherwise be offered, and an empty
  // function counts as "not known".
  const bool servers = offered && knownToTheServer_ && knownToTheServer_(*remoteCall_);
  const std::wstring speakingOn = GetSpeakingOnText();
  // A report that changes nothing the notice says leaves it, and a click
  // on its "Move here" that has not run yet, as they are: laid out anew,
  // the click went with the old link.
  if (offered && !servers && NoticeSays({speakingOn, Translated("Move here")})) return;
  // The connection belongs to a link that ClearMembers is about to remove, so it is dropped first.
  moveHereConnection_.reset();
  notice_->ClearMembers();
  notice_->AddMember(speakingOn);
  if (servers) {
    // The server's call control offers its own move of the call: a second
    // "Move here" for the one call would say it twice.
    if (!serversNotice_) {
      BLOG_INFO(brisol::log_channel::gui) << L"The call " << remoteCall_->GetCallId()
                                          << L" has the notice of the server's call control";
    }
    // Remembers that the notice has given way, so the log line above appears once per change and
    // not on every report.
    serversNotice_ = true;
    notice_->Hide();
  } else if (offered) {
    serversNotice_ = false;
    auto& moveHere = notice_->AddMember(Translated("Move here"));
    moveHere.SetToolTip(Translated("Move call here"));
    moveHereConnection_ = moveHere.ConnectOnClicked([this] { PickupClick(); });
    notice_->Show();
  } else {
    serversNotice_ = false;
    notice_->Hide();
  }
}

std::wstring RemotePersonalCallItem::GetSpeakingOnText() const {
  // The answer place of the user's own side of the call.
  const std::wstring type =
      remoteCall_->IsCallingPartyUser() ? remoteCall_->GetFromAnswerPlace() : remoteCall_->GetToAnswerPlace();
  std::wstring name;
  if (mdl::IRemoteSettings* settings = settings_ ? settings_() : nullptr) {
    for (const auto& place : settings->GetAnswerPlaces()) {
      // The first place of the matching type decides, even if its label is empty; the name then
      // stays empty and the later fallbacks apply.
      if (place.type == type) {
        name = place.label;
        break;
      }
    }
  }
  // Gives a mobile place without a label a name of its own; other nameless types get the general
  // sentence about another device.
  if (name.empty() && type == L"mobile_voip") name = Translated("Mobile");
  return SpeakingOn(name);
}

std::wstring RemotePersonalCallItem::GetSpeakingOnText(const std::wstring& deviceId) const {
  return SpeakingOn(devices_ != nullptr ? devices_->GetDeviceDisplayName(deviceId) : std::wstring());
}

// The name is put in after the translation, so a translated sentence can hold "%1%" wherever its
// grammar needs it. "Desk" gives "You are currently speaking on your Desk".
std::wstring RemotePersonalCallItem::SpeakingOn(const std::wstring& deviceName) {
  if (deviceName.empty()) return Translated("You are currently speaking on another device");
  wxString text = wxGetTranslation("You are currently speaking on your %1%");
  text.Replace("%1%", deviceName);
  return text.ToStdWstring();
}

// Hides the notice when the call has ended or is no longer on another device. Otherwise it
// collects the wanted texts first, compares them with what is shown, and rebuilds only on a
// difference.
void RemotePersonalCallItem::UpdateCtiNotice() {
  if (!ctiCall_->IsOnOtherDevice() || ctiCall_->GetState() == mdl::ILocalCallChannel::StateTerminated) {
    moveHereConnection_.reset();
    notice_->Hide();
    return;
  }
  std::vector<std::wstring> texts{GetSpeakingOnText(ctiCall_->GetCurrentDeviceId())};
  // Said where the user clicked; "Move here" stays for another try.
  if (moveFailed_) texts.push_back(Translated("The call could not be moved here."));
  texts.push_back(Translated("Move here"));
  // As for the dialog's notice: unchanged, it stays, with a pending click.
  if (NoticeSays(texts)) return;
  moveHereConnection_.reset();
  notice_->ClearMembers();
  // The last text is the link and is added separately to get its tooltip and click. After a failed
  // move there are three texts: the loop adds the first two and "Move here" follows.
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) notice_->AddMember(texts[i]);
  auto& moveHere = notice_->AddMember(texts.back());
  moveHere.SetToolTip(Translated("Move call here"));
  moveHereConnection_ = moveHere.ConnectOnClicked([this] { MoveCallToVozerudiv(); });
  notice_->Show();
}

void RemotePersonalCallItem::MoveCallToVozerudiv() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Move to";
  if (!ctiCall_ || devices_ == nullptr) return;
  // The device chosen for call control is this program's own.
  const mdl::CTIDeviceInfo selected = devices_->GetSelectedDeviceInfo();
  // Without a selected device there is no target, so the click ends here and an earlier failure
  // text stays.
  if (selected.deviceId.empty()) return;
  // The notice is not rebuilt inside its own click: the next report or the
  // answer does it.
  moveFailed_ = false;
  ctiCall_->MoveCall({selected.deviceId, selected.deviceType, L""});
}

// Leaves the notice alone: it changes when the call's next update arrives.
void RemotePersonalCallItem::PickupClick() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Pickup call " << remoteCall_->GetCallId();
  remoteCall_->PickUp();
}

RemotePersonalCallHandler::RemotePersonalCallHandler(mdl::IMyCallsManager& myCalls,
                                                     std::function<mdl::IRemoteSettings*()> settings)
    : settings_(std::move(settings)) {
  // Connected before the existing calls are walked through, so a call created in between is not
  // missed; one seen both ways simply gets its item replaced.
  remoteCallCreatedConnection_ =
      myCalls.ConnectRemoteCallCreated([this](const mdl::IRemoteCallChannel::Ptr& c) { OnRemoteCallCreated(c); });
  remoteCallTerminatedConnection_ = myCalls.ConnectRemoteCallTerminated(
      [this](const mdl::IRemoteCallChannel::Ptr& c) { OnRemoteCallTerminated(c); });
  // Calls already up when the handler starts (a window made anew).
  for (const auto& call : myCalls.GetRemoteCalls()) OnRemoteCallCreated(call);
}

RemotePersonalCallHandler::RemotePersonalCallHandler(mdl::IMyCallsManager& myCalls,
                                                     std::function<mdl::IRemoteSettings*()> settings,
                                                     mdl::ICTICallManager* ctiCalls,
                                                     mdl::ICTIDeviceInfoManager* devices, bool ctiNotices)
    : RemotePersonalCallHandler(myCalls, std::move(settings)) {
  // The delegated constructor has already made items for existing calls, before these members got
  // their values. Their notices are therefore checked again below, now that the CTI list can be
  // asked.
  devices_ = devices;
  ctiCalls_ = ctiCalls;
  ctiNotices_ = ctiNotices;
  if (ctiCalls == nullptr) return;
  // The calls reported already, as the server's calls stand now.
  UpdateRemoteNotices();
  using Call = boost::shared_ptr<mdl::ICTICallChannel>;
  // Created and updated reports share a handler, so a call that is already active when created
  // gets its item at once. CTI calls listed before this point get none here; their next update
  // brings it.
  ctiConnections_.emplace_back(ctiCalls->ConnectOnCTICallCreated([this](const Call& c) { OnCTICallUpdated(c); }));
  ctiConnections_.emplace_back(ctiCalls->ConnectOnCTICallUpdated([this](const Call& c) { OnCTICallUpdated(c); }));
  ctiConnections_.emplace_back(
      ctiCalls->ConnectOnCTICallTerminated([this](const Call& c) { OnCTICallTerminated(c); }));
}

RemotePersonalCallHandler::~RemotePersonalCallHandler() {
  // Signals go first so that no new item appears during the clean-up. The items go next, while the
  // handler that the remote items' lambdas point to still exists.
  remoteCallCreatedConnection_.reset();
  remoteCallTerminatedConnection_.reset();
  ctiConnections_.clear();
  remoteCallItems_.clear();
  ctiCallItems_.clear();
}

const RemotePersonalCallItem* RemotePersonalCallHandler::FindItem(
    const boost::shared_ptr<mdl::ICTICallChannel>& call) const {
  // The pointer returned belongs to the map and ends with its entry; null means the call has no
  // item.
  const auto found = ctiCallItems_.find(call);
  return found == ctiCallItems_.end() ? nullptr : found->second.get();
}

void RemotePersonalCallHandler::OnCTICallUpdated(const boost::shared_ptr<mdl::ICTICallChannel>& call) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle CTI Call Updated";
  // Done before the checks below, since a CTI change can alter the dialog notices even when this
  // call gets no item of its own.
  UpdateRemoteNotices();
  // A call that already has an item is left out because the item listens to the call itself;
  // replacing it would lose its failure text and a pending click.
  if (!ctiNotices_ || !call || ctiCallItems_.count(call) != 0 || !call->IsOnOtherDevice()) return;
  // An item follows its call from its first active or held report on.
  const auto state = call->GetState();
  if (state != mdl::ILocalCallChannel::StateConnected && state != mdl::ILocalCallChannel::StateOnHold) return;
  ctiCallItems_[call] = std::make_unique<RemotePersonalCallItem>(call, devices_);
}

void RemotePersonalCallHandler::OnCTICallTerminated(const boost::shared_ptr<mdl::ICTICallChannel>& call) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle CTI Call Terminated";
  // Erased first, which hides its notice. The dialog items are then asked again, as one that had
  // given way to this call may now have to show its own.
  ctiCallItems_.erase(call);
  UpdateRemoteNotices();
}

// Decides whether a dialog's notice gives way to the server's. True needs a CTI manager, a reason
// for the server's move to be on offer, and a listed call that matches this one.
bool RemotePersonalCallHandler::IsKnownToTheServer(const mdl::IRemoteCallChannel& call) const {
  if (ctiCalls_ == nullptr) return false;
  // With call control on, the call's row offers the server's move only where
  // the server lists another device to come from (two or more); with one,
  // the dialog's pick-up is the only "Move here" the call has.
  if (!ctiNotices_ && !mdl::ListsAnotherDevice(devices_)) return false;
  for (const auto& cti : ctiCalls_->GetCTICalls()) {
    // The list may still hold ended calls; they are passed over so that they do not suppress the
    // notice of a live dialog.
    if (cti && cti->GetState() != mdl::ILocalCallChannel::StateTerminated && mdl::IsSameCall(*cti, call)) return true;
  }
  return false;
}

void RemotePersonalCallHandler::UpdateRemoteNotices() {
  // UpdateNotice changes the items but not the map, so the loop's iterators stay valid.
  for (const auto& [call, item] : remoteCallItems_) item->UpdateNotice();
}

const RemotePersonalCallItem* RemotePersonalCallHandler::FindItem(const mdl::IRemoteCallChannel::Ptr& call) const {
  const auto found = remoteCallItems_.find(call);
  return found == remoteCallItems_.end() ? nullptr : found->second.get();
}

// The new item is complete before the assignment destroys the old one, whose destructor hides the
// old notice. The lambda holds the handler's address, so the item must not outlive the handler.
void RemotePersonalCallHandler::OnRemoteCallCreated(const mdl::IRemoteCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Remote Call Created. Call: " << call->GetCallId();
  // A second report of the same call replaces its item.
  remoteCallItems_[call] = std::make_unique<RemotePersonalCallItem>(
      call, settings_, [this](const mdl::IRemoteCallChannel& c) { return IsKnownToTheServer(c); });
}

void RemotePersonalCallHandler::OnRemoteCallTerminated(const mdl::IRemoteCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Remote Call Terminated. Call: " << call->GetCallId();
  // Destroying the item cuts its connections and hides its notice; erasing a call that has no item
  // does nothing.
  remoteCallItems_.erase(call);
}

}  // namespace gui
