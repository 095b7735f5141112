// The main frame's Role, Call As and Call with submenus and the answer
// place they set.

#include <wx/menu.h>
#include <wx/toolbar.h>

#include "brisolutils/log.h"
#include "engine/call/icall_manager.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "settings/settings_operations.h"
#include "ui/base/translate.h"
#include "ui/call_device/call_control_status.h"
#include "window/frame/abstract_view.h"
#include "window/frame/abstract_view_text.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

// Works from the last position down, reading the count again each time: three entries go as
// positions 2, 1, 0. Destroy also deletes an entry's submenu, but the menu itself stays, so the
// frame's pointers to it remain valid.
void DeleteAllItems(wxMenu* menu) {
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
}

}  // namespace

// Copies the stored answer-place type into the options of the next call. Without a call manager
// there is nowhere to put it.
void AbstractView::InitAnswerPlace() {
  const std::wstring type = settings::GetAnswerPlaceType(*services_.settings);
  if (mdl::NextCallOptions* options = NextCallOptions()) options->answerPlaceType = type;
}

// Callers recognise "no device" by an empty deviceId. A failed lookup returns a fresh record and
// not the local one, so nothing the lookup may have written into it gets out.
mdl::CTIDeviceInfo AbstractView::ServedCtiDevice() const {
  mdl::CTIDeviceInfo device;
  const std::wstring thisDevice = GetCurrentRemoteSettings()->GetDeviceId();
  if (!services_.ctiDevices || thisDevice.empty() ||
      !services_.ctiDevices->GetCTIDeviceInfoByDeviceId(thisDevice, device))
    return mdl::CTIDeviceInfo();
  return device;
}

void AbstractView::InitAnswerPlaceCtiV5() {
  // The stored type is emptied because here the place is taken from the device record.
  settings::SetAnswerPlaceType(*services_.settings, L"");
  // With CTI version 5 the answer place is the chosen device's type; the
  // program serves this device only, whatever was chosen before.
  const mdl::CTIDeviceInfo device = ServedCtiDevice();
  // Written only when it differs, since the slot on this setting is already connected. That slot
  // calls RunRudoveScript, which during this constructor is still the empty base version, not a
  // derived view's.
  if (!device.deviceId.empty() && settings::GetDeviceInfoDeviceId(*services_.settings) != device.deviceId)
    settings::SetDeviceInfoDeviceId(*services_.settings, device.deviceId);
  // Without a served device the record is empty, and so is the answer place.
  if (mdl::NextCallOptions* options = NextCallOptions()) options->answerPlaceType = device.deviceType;
}

// Append hands the item to the Call menu, and callWithInMenu_ records that. The flag also keeps a
// repeated call from adding the item twice, and tells the destructor who deletes it.
void AbstractView::AddCallWithMenu() {
  if (!callMenu_ || callWithInMenu_) return;
  callMenu_->Append(callWithItem_);
  callWithInMenu_ = true;
}

void AbstractView::RemoveCallWithMenu() {
  if (!callMenu_ || !callWithInMenu_) return;
  callWithItem_->Enable(false);
  // Remove detaches the item without deleting it. The item and its submenu can still be filled,
  // checked and labelled, and the frame owns them until AddCallWithMenu.
  callMenu_->Remove(callWithItem_);
  callWithInMenu_ = false;
}

// Rebuilds the entries of all three submenus from the current lists. A null roleMenu_ means that
// the menus are not built yet. New check items start unchecked, so the update methods must run
// after the filling to set marks and labels.
void AbstractView::UpdateRoleAndCallMenus() {
  if (!roleMenu_) return;
  const auto remote = GetCurrentRemoteSettings();
  DeleteAllItems(roleMenu_);
  int index = 0;
  for (const auto& role : remote->GetRoles()) {
    // Ids are given in list order, kRoleFirst for the first role, kRoleFirst + 1 for the second,
    // and OnRoleMenu subtracts kRoleFirst to get the position back. Stopping at the count keeps
    // the ids inside their range; further roles get no entry.
    if (index == cmd::kRoleCount) break;
    roleMenu_->AppendCheckItem(cmd::kRoleFirst + index++, role.text);
  }
  DeleteAllItems(callAsMenu_);
  if (services_.personalPresence) {
    index = 0;
    for (const auto& role : services_.personalPresence->GetRoles()) {
      if (index == cmd::kCallAsCount) break;
      callAsMenu_->AppendCheckItem(cmd::kCallAsFirst + index++, role.second);
    }
  }
  UpdateCallAsMenu();
  // Has to come before the filling: both fill methods return at once when the submenu still has
  // entries.
  DeleteAllItems(callWithMenu_);
  if (remote->IsFeatureEnabled(mdl::feature::kCtiv5)) {
    FillCTIv5CallWithMenu();
  } else {
    FillCallWithMenu();
  }
  UpdateCallWithMenuItems();
  if (wxToolBar* tools = GetToolBar()) tools->EnableTool(cmd::kCallRouting, UpdateRuleFor(cmd::kCallRouting));
}

// Keeps menu and callWithEntries_ in step: the entry with id kCallWithFirst + i is described by
// callWithEntries_[i]. The key is the answer-place type. Places beyond the id range are left out
// of both.
void AbstractView::FillCallWithMenu() {
  if (callWithMenu_->GetMenuItemCount() > 0) return;
  callWithEntries_.clear();
  int id = cmd::kCallWithFirst;
  // Every place is offered: a call with another of the user's places is
  // placed by the server from there (mdl::CallManager).
  for (const auto& place : GetCurrentRemoteSettings()->GetAnswerPlaces()) {
    if (id == cmd::kCallWithFirst + cmd::kCallWithCount) break;
    callWithMenu_->AppendCheckItem(id++, place.label);
    callWithEntries_.push_back({place.type, place.label});
  }
}

void AbstractView::FillCTIv5CallWithMenu() {
  if (callWithMenu_->GetMenuItemCount() > 0) return;
  // Cleared before the device is looked up, so that without a served device CallWithHasEntries
  // answers false and the submenu is disabled.
  callWithEntries_.clear();
  const mdl::CTIDeviceInfo device = ServedCtiDevice();
  if (device.deviceId.empty()) return;
  // The third argument is the entry's help text, not its label. The key stored below is the device
  // id, where FillCallWithMenu stores a type.
  callWithMenu_->AppendCheckItem(cmd::kCallWithFirst, device.deviceName, device.deviceId);
  callWithEntries_.push_back({device.deviceId, device.deviceName});
}

void AbstractView::UpdateCallAsMenu() {
  if (!callMenu_) return;
  wxMenuItem* callAs = callMenu_->FindChildItem(cmd::kCallAs);
  if (!callAs) return;
  // The plain label is set first and stays if no role matches below.
  callAs->SetItemLabel(Tr("Call As"));
  if (!services_.personalPresence) return;
  const mdl::NextCallOptions* options = NextCallOptions();
  // A role picked for the next call wins; an empty one means the user's present role. With roles
  // A, B and C, nothing picked and B present, the entry kCallAsFirst + 1 is checked and the label
  // names B.
  std::wstring inUse = options ? options->callAsRole : std::wstring();
  if (inUse.empty()) inUse = services_.personalPresence->GetRole();
  int index = 0;
  for (const auto& role : services_.personalPresence->GetRoles()) {
    if (index == cmd::kCallAsCount) break;
    const bool current = role.first == inUse;
    if (wxMenuItem* item = callAsMenu_->FindChildItem(cmd::kCallAsFirst + index)) item->Check(current);
    if (current) callAs->SetItemLabel(Fill("Calling as %1% role", role.second));
    ++index;
  }
}

void AbstractView::UpdateCallWithMenuItems() {
  if (!callMenu_) return;
  // While call control is enabled the submenu is out of the menu, and its marks and label are left
  // as they are.
  if (IsCallControlEnabled()) {
    RemoveCallWithMenu();
    return;
  }
  // This view does not show the submenu, yet the code below still runs for it: the detached item
  // is updated, and with CTI version 5 the device selection is too.
  if (GetViewName() == L"RazeverIdiravuri") {
    RemoveCallWithMenu();
  } else {
    AddCallWithMenu();
    // RemoveCallWithMenu disables the item, so it has to be enabled again after it is put back. It
    // needs a signed-in user and at least one entry.
    callWithItem_->Enable(IsUserSignedIn() && CallWithHasEntries());
  }
  if (HasFeature(mdl::feature::kCtiv5)) {
    DoCTIv5UpdateCallWithMenu();
  } else {
    UpdateCallWithChecks();
  }
}

// Compares each entry's type with the next call's. With no match the plain label stays. Entries
// that share the matching type are all checked, and the last of them gives the label.
void AbstractView::UpdateCallWithChecks() {
  const mdl::NextCallOptions* options = NextCallOptions();
  const std::wstring current = options ? options->answerPlaceType : std::wstring();
  callWithItem_->SetItemLabel(Tr("Call with"));
  int id = cmd::kCallWithFirst;
  for (const CallWithEntry& entry : callWithEntries_) {
    const bool chosen = entry.key == current;
    if (wxMenuItem* item = callWithMenu_->FindChildItem(id)) item->Check(chosen);
    if (chosen) callWithItem_->SetItemLabel(Fill("Calling with %1%", entry.label));
    ++id;
  }
}

void AbstractView::DoCTIv5UpdateCallWithMenu() {
  // With an empty device list the method leaves the stored device, the marks and the label
  // untouched.
  if (!services_.ctiDevices || services_.ctiDevices->GetCTIDeviceInfoList().empty()) return;
  auto& store = *services_.settings;
  // The program places no calls on the user's other devices: a choice of
  // one (stored by an earlier version) is read as this device.
  const mdl::CTIDeviceInfo chosen = ServedCtiDevice();
  // The setting and the device manager are written only on a difference, so a repeated update with
  // the same device changes neither.
  if (!chosen.deviceId.empty() && settings::GetDeviceInfoDeviceId(store) != chosen.deviceId) {
    BLOG_DEBUG(eventhandler) << L"System Selected device " << chosen.deviceName << L" where device id is "
                             << chosen.deviceId << L" for CTI call control";
    settings::SetDeviceInfoDeviceId(store, chosen.deviceId);
    services_.ctiDevices->SetSelectedDeviceInfo(chosen);
  }
  if (services_.ctiCallControl && !chosen.deviceId.empty()) {
    // The device's type text is turned into a status and back, so call control receives the text
    // CallControlStatus uses for that type and not the record's own string.
    const auto type = CallControlStatus::FromText(chosen.deviceType, true);
    services_.ctiCallControl->SetSelectedDevice(CallControlStatus::ToText(type, true));
  }
  // Adds entries only if the submenu is empty; otherwise the existing ones are kept and just
  // marked again.
  FillCTIv5CallWithMenu();
  callWithItem_->SetItemLabel(Tr("Call with"));
  int id = cmd::kCallWithFirst;
  for (const CallWithEntry& entry : callWithEntries_) {
    // Without a served device the id compared with is empty. FillCTIv5CallWithMenu adds no entry
    // with an empty id, so none of its entries is checked then.
    const bool current = entry.key == chosen.deviceId;
    if (wxMenuItem* item = callWithMenu_->FindChildItem(id)) item->Check(current);
    if (current) callWithItem_->SetItemLabel(Fill("Calling with %1%", entry.label));
    ++id;
  }
}

// The next call's place is set in both cases, but what is stored differs: with CTI version 5 the
// device id, otherwise the type, and then the device argument is not used.
void AbstractView::UpdateAnswerPlace(const std::wstring& answerPlace, const mdl::CTIDeviceInfo& device) {
  if (HasFeature(mdl::feature::kCtiv5)) {
    BLOG_DEBUG(eventhandler) << L"User Selected device " << device.deviceName << L" where device id is " << device.deviceId
                             << L" for CTI call control";
    settings::SetDeviceInfoDeviceId(*services_.settings, device.deviceId);
    if (services_.ctiDevices) services_.ctiDevices->SetSelectedDeviceInfo(device);
  } else {
    settings::SetAnswerPlaceType(*services_.settings, answerPlace);
  }
  if (mdl::NextCallOptions* options = NextCallOptions()) options->answerPlaceType = answerPlace;
}

void AbstractView::UpdateCallWithMenu() {
  BLOG_DEBUG(eventhandler) << L"Handle Call Options changed from Menu";
  UpdateCallWithMenuItems();
}

void AbstractView::OnRoleMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Role request";
  const auto roles = GetCurrentRemoteSettings()->GetRoles();
  // The subtraction is converted to an unsigned type, so an id below kRoleFirst becomes a huge
  // index and fails the same test as one past the end. The list is read afresh: if it has shrunk
  // to two roles, the third entry's index 2 is refused.
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kRoleFirst);
  if (index >= roles.size() || !services_.personalPresence) return;
  BLOG_DEBUG(eventhandler) << L"Set Role to " << roles[index].text;
  services_.personalPresence->SetRole(roles[index].id);
}

void AbstractView::OnCallAsMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Call As";
  // The entries were made from the presence manager's list: read the choice
  // back from that list, not from another one of a different length.
  if (!services_.personalPresence) return;
  const auto roles = services_.personalPresence->GetRoles();
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kCallAsFirst);
  if (index >= roles.size()) return;
  // Only the options of the next call change; the user's presence role stays as it is. The key is
  // stored, while the menu shows the text.
  if (mdl::NextCallOptions* options = NextCallOptions()) options->callAsRole = roles[index].first;
  // The toolkit flips the mark of a clicked check item by itself. Marking again leaves only the
  // role in use checked, even when the same entry was chosen twice.
  UpdateCallAsMenu();
}

// The feature decides how the entry's key is read, as a device id or as a type, so it must be the
// same as when the submenu was filled.
void AbstractView::OnCallWithMenu(wxCommandEvent& event) {
  if (HasFeature(mdl::feature::kCtiv5)) {
    OnCTIv5CallWithMenu(event);
  } else {
    OnCTICallWithMenu(event);
  }
}

// The menu is updated before the signal, so that listeners find the new marks and label in place.
void AbstractView::AfterCallWithChoice() {
  UpdateCallWithMenuItems();
  callWithChanged_();
}

void AbstractView::OnCTICallWithMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle OnCTICallWithMenu";
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kCallWithFirst);
  if (index >= callWithEntries_.size()) {
    BLOG_DEBUG(eventhandler) << L"Answer place not found";
    return;
  }
  BLOG_INFO(eventhandler) << L"Calls are made with " << callWithEntries_[index].label << L" ("
                          << callWithEntries_[index].key << L")";
  // The key is the answer-place type here. The currently selected device is passed only to
  // complete the arguments; without CTI version 5 UpdateAnswerPlace does not use it.
  UpdateAnswerPlace(callWithEntries_[index].key,
                    services_.ctiDevices ? services_.ctiDevices->GetSelectedDeviceInfo() : mdl::CTIDeviceInfo());
  AfterCallWithChoice();
}

void AbstractView::OnCTIv5CallWithMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle OnCTIv5CallWithMenu";
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kCallWithFirst);
  if (index >= callWithEntries_.size() || !services_.ctiDevices) return;
  const std::wstring& id = callWithEntries_[index].key;
  mdl::CTIDeviceInfo device;
  // The device is looked up again because it may have left the list since the submenu was filled.
  // In that case nothing is stored and no listener is told.
  if (!services_.ctiDevices->GetCTIDeviceInfoByDeviceId(id, device)) {
    BLOG_DEBUG(eventhandler) << L"Selected device Id (" << id << L"), is not available in the device list";
    return;
  }
  // The entry is found by its device id, but the answer place of the call is the device's type.
  UpdateAnswerPlace(device.deviceType, device);
  AfterCallWithChoice();
}

void AbstractView::OnPersonalRoleChanged(const std::wstring& role) {
  BLOG_DEBUG(eventhandler) << L"Handle PersonalRole Changed to " << role;
  UpdateCallAsMenu();
}

void AbstractView::OnCTIDeviceInfoUpdated() {
  BLOG_DEBUG(eventhandler) << L"Handle OnCTIDeviceInfoUpdated";
  // A changed device list can change which device is served, so the entries are rebuilt and not
  // just marked again.
  UpdateRoleAndCallMenus();
}

// Passes the newly stored device id to the collaboration page. A view that does not override
// RunRudoveScript ignores it.
void AbstractView::OnDeviceIdSettingChanged() {
  if (!HasFeature(mdl::feature::kCtiv5)) return;
  RunRudoveScript(L"updateSelectedDeviceID(\"" + settings::GetDeviceInfoDeviceId(*services_.settings) + L"\")");
}

void AbstractView::OnUpdateRoleMenu(wxUpdateUIEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Role menu update";
  event.Enable(UpdateRuleFor(cmd::kRole));
  // personalPresence is used below without a test, so this relies on the rule for kRole being
  // false when there is none.
  if (!roleMenu_ || !UpdateRuleFor(cmd::kRole)) return;
  const std::wstring current = services_.personalPresence->GetRole();
  int index = 0;
  for (const auto& role : GetCurrentRemoteSettings()->GetRoles()) {
    if (index == cmd::kRoleCount) break;
    // Counts through the same list with the same limit as UpdateRoleAndCallMenus, so ids and roles
    // line up. If the list has grown since the menu was built, the extra roles find no item and
    // are passed over.
    if (wxMenuItem* item = roleMenu_->FindChildItem(cmd::kRoleFirst + index)) item->Check(role.id == current);
    ++index;
  }
}

}  // namespace gui
