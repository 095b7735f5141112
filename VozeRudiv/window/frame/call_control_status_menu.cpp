/*
 * Fills a pop-up menu with call devices and turns the user's choice into stored settings,
 * next-call options and the device type given to call control. A build empties the menu, adds the
 * header and then follows one of two paths, chosen by IsCtiv5: answer places with registered
 * devices, or the CTI device list. Both paths add entries through AddEntry, which records what
 * each menu id stands for. A menu event is looked up in that record and goes to the handler of the
 * same mode, which tells the listeners last, when the new values are already set.
 */
#include "window/frame/call_control_status_menu.h"

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "engine/call/icall_manager.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "settings/settings_operations.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"

namespace gui {

namespace {

using namespace CallControlStatus;
using brisol::log_channel::eventhandler;

// Written only when a registered device is chosen. It outlives the menu, so the next menu can
// check the matching entry; the answer places take their check mark from the next-call options
// instead.
int s_lastRegisteredDeviceType = -1;

}  // namespace

// On false the caller's string is left as it was. TABLET, DECT and the other types without a case
// here end in the default.
bool GetCTIItemIcon(CallControlStatusID type, std::wstring& picture) {
  switch (type) {
    case VOZERUDIV: picture = L"device_desktop_dark_n.png"; return true;
    case DESKPHONE: picture = L"device_deskphone_dark_n.png"; return true;
    case MOBILE: picture = L"device_mobile_dark_n.png"; return true;
    case ALL_PHONES: picture = L"device_all_dark_n.png"; return true;
    case FXS: picture = L"device_fxs_dark_n.png"; return true;
    case EXTERNAL_PBX: picture = L"device_pbx_dark_n.png"; return true;
    case UNKNOWN: picture = L"device_unknown_dark_n.png"; return true;
    case FAX: picture = L"device_fax_dark_n.png"; return true;
    default: return false;
  }
}

bool GetCTIv5ItemIcon(CallControlStatusID type, const mdl::CTIDeviceInfo& device, const std::wstring& thisDeviceId,
                      std::wstring& picture) {
  // The sub type decides the middle of the file name: a DESKPHONE whose suffix is "_03" gets
  // device_deskphone_03_dark_n.png.
  const std::wstring suffix = device.GetSubTypeIconSuffix() + L"_dark_n.png";
  switch (type) {
    case VOZERUDIV:
      // The device with this program's own id gets a picture of its own, whatever its sub type.
      picture = device.deviceId == thisDeviceId ? L"device_call_handle_01_dark_n.png" : L"device_desktop" + suffix;
      return true;
    case DESKPHONE: picture = L"device_deskphone" + suffix; return true;
    case MOBILE: picture = L"device_mobile" + suffix; return true;
    case TABLET: picture = L"device_tablet" + suffix; return true;
    case DECT: picture = L"device_dec" + suffix; return true;
    case PBX: picture = L"device_pbx" + suffix; return true;
    case THIRD_PARTY: picture = L"device_3rdparty" + suffix; return true;
    default: return false;
  }
}

int CallControlStatusMenu::LastRegisteredDeviceType() { return s_lastRegisteredDeviceType; }

CallControlStatusMenu::CallControlStatusMenu(CallControlMenuContext context)
    : wxMenu(wxEmptyString, 0), context_(std::move(context)) {
  Bind(wxEVT_MENU, &CallControlStatusMenu::OnMenuSelected, this);
}

// Asked both when the menu is built and when a choice arrives, so the two must get the same
// answer: the entries of one mode would otherwise reach the handler of the other.
bool CallControlStatusMenu::IsCtiv5() const {
  return devicesOnly_ || (context_.remote && context_.remote->IsCtiv5Enabled());
}

void CallControlStatusMenu::UpdateMenuForDevices() {
  // Stays set for the life of the menu, so a later UpdateMenu lists the CTI devices too.
  devicesOnly_ = true;
  UpdateMenu();
}

void CallControlStatusMenu::UpdateMenu() {
  while (GetMenuItemCount() > 0) Destroy(FindItemByPosition(GetMenuItemCount() - 1));
  // Has to go together with the items: ids are counted from the size of this list, so a rebuild
  // starts again at kFirstEntryId.
  entries_.clear();
  if (IsCtiv5()) {
    BuildCTIv5Menu();
  } else {
    BuildCTIMenu();
  }
}

void CallControlStatusMenu::AddHeaderItem() {
  const bool control = settings::IsCallControlEnabled(*context_.settings);
  const std::wstring text =
      control ? (IsCtiv5() ? Tr("Make/Answer calls with") : Tr("Call Control")) : Tr("Call with");
  // Disabled, and without a record in entries_, so the header can never be taken for a choice.
  Append(kHeaderId, text, text)->Enable(false);
}

wxMenuItem* CallControlStatusMenu::AddEntry(const std::wstring& label, const std::wstring& help,
                                             const std::wstring& picture, Entry entry) {
  // The id follows from the number of entries so far, so the third entry gets 1102 + 2 = 1104.
  // This stays unique because entries are only appended, one record for each item.
  const int id = kFirstEntryId + static_cast<int>(entries_.size());
  auto* item = new wxMenuItem(this, id, label, help, wxITEM_CHECK);
  // wxWidgets wants the bitmap set before the item is appended to the menu.
  if (!picture.empty()) item->SetBitmap(ControlLook().GetBitmap(picture));
  Append(item);
  entries_.emplace_back(id, std::move(entry));
  return item;
}

void CallControlStatusMenu::BuildCTIMenu() {
  const auto places = context_.remote ? context_.remote->GetAnswerPlaces() : mdl::IRemoteSettings::AnswerPlaces();
  // Without a call manager this is empty, and an empty type checks every place below.
  const std::wstring current =
      context_.callManager ? context_.callManager->GetNextCallOptions().answerPlaceType : std::wstring();
  AddHeaderItem();
  // Note which kinds the configuration already offers as a place, so that the registered devices
  // below do not list them a second time.
  bool desktopPlace = false, mobilePlace = false;
  for (size_t i = 0; i < places.size(); ++i) {
    const CallControlStatusID type = FromCTIText(places[i].type);
    desktopPlace = desktopPlace || type == DESKPHONE;
    mobilePlace = mobilePlace || type == MOBILE;
    std::wstring picture;
    // A type without a picture ends the list, as it did before; the
    // registered devices then stay out too.
    if (!GetCTIItemIcon(type, picture)) return;
    wxMenuItem* item = AddEntry(places[i].label, places[i].label, picture,
                                {Entry::Source::AnswerPlace, i, type, places[i].type});
    // Compares types, not entries: two places of type mobile are both checked when the next call
    // uses mobile.
    item->Check(current.empty() || current == places[i].type);
  }
  if (!settings::IsCallControlEnabled(*context_.settings) || !context_.callControl) return;
  const auto& devices = context_.callControl->GetRegisteredDevices();
  // One entry for each kind is enough, since a choice passes on the kind and not the device. Two
  // registered mobiles give one "Mobile phone" entry, with the id of the first as its key.
  bool desktopShown = false, mobileShown = false;
  for (size_t k = 0; k < devices.size(); ++k) {
    const CallControlStatusID type = FromCTIText(devices[k].deviceType);
    if (type == DESKPHONE && !desktopShown && !desktopPlace) {
      desktopShown = true;
      AddEntry(Tr("Desktop phone"), Tr("Desktop phone"), L"device_deskphone_n.png",
               {Entry::Source::RegisteredDevice, k, type, devices[k].id})
          ->Check(s_lastRegisteredDeviceType == DESKPHONE);
    } else if (type == MOBILE && !mobileShown && !mobilePlace) {
      mobileShown = true;
      AddEntry(Tr("Mobile phone"), Tr("Mobile phone"), L"device_mobile_n.png",
               {Entry::Source::RegisteredDevice, k, type, devices[k].id})
          ->Check(s_lastRegisteredDeviceType == MOBILE);
    }
  }
}

void CallControlStatusMenu::BuildCTIv5Menu() {
  std::wstring selected = settings::GetDeviceInfoDeviceId(*context_.settings);
  AddHeaderItem();
  // The header is already in, so without a device manager the menu shows just that.
  if (!context_.ctiDevices) return;
  // The stored id wins; the manager's selection counts only while nothing is stored.
  if (selected.empty()) selected = context_.ctiDevices->GetSelectedDeviceInfo().deviceId;
  const std::wstring thisDevice = context_.remote ? context_.remote->GetDeviceId() : std::wstring();
  const auto devices = context_.ctiDevices->GetCTIDeviceInfoList();
  for (size_t i = 0; i < devices.size(); ++i) {
    const mdl::CTIDeviceInfo& device = *devices[i];
    const CallControlStatusID type = FromCTIv5Text(device.deviceType);
    std::wstring picture;
    // As in the classic menu, a type without a picture ends the list, and the devices after it
    // stay out.
    if (!GetCTIv5ItemIcon(type, device, thisDevice, picture)) return;
    AddEntry(device.deviceName, device.deviceId, picture, {Entry::Source::CtiDevice, i, type, device.deviceId})
        ->Check(selected == device.deviceId);
  }
}

void CallControlStatusMenu::OnMenuSelected(wxCommandEvent& event) {
  for (const auto& [id, entry] : entries_) {
    if (id != event.GetId()) continue;
    if (IsCtiv5()) {
      OnCTIv5CallControlStatusSelected(entry);
    } else {
      OnCTICallControlStatusSelected(entry);
    }
    return;
  }
  // An id that is not in the record belongs to someone else, so the event goes on to other
  // handlers.
  event.Skip();
}

void CallControlStatusMenu::OnCTICallControlStatusSelected(const Entry& entry) {
  BLOG_DEBUG(eventhandler) << L"Handler CallControlStatusSelected";
  auto& store = *context_.settings;
  mdl::NextCallOptions* options = context_.callManager ? &context_.callManager->GetNextCallOptions() : nullptr;
  auto setDeviceType = [&](const std::wstring& type) {
    if (context_.callControl) context_.callControl->SetSelectedDevice(type);
  };
  // A registered device is no answer place: the stored place is emptied, the next call is made
  // with the softphone's type, and call control alone gets the device's type. Choosing the desktop
  // phone thus gives "soft" for the next call and "desktop" for call control.
  if (entry.source == Entry::Source::RegisteredDevice) {
    s_lastRegisteredDeviceType = entry.type;
    settings::SetAnswerPlaceType(store, L"");
    if (options) options->answerPlaceType = ToCTIText(VOZERUDIV);
    setDeviceType(ToCTIText(entry.type));
  } else {
    settings::SetAnswerPlaceType(store, ToCTIText(entry.type));
    // Read back, so that the next call and call control get the value the settings really hold.
    const std::wstring stored = settings::GetAnswerPlaceType(store);
    if (!stored.empty()) {
      if (options) options->answerPlaceType = stored;
      setDeviceType(stored);
    } else {
      // With no stored place, call control falls back to the softphone's type and the next-call
      // options keep what they had.
      setDeviceType(ToCTIText(VOZERUDIV));
    }
  }
  callControlStatusSelected_(entry.type);
}

void CallControlStatusMenu::OnCTIv5CallControlStatusSelected(const Entry& entry) {
  BLOG_DEBUG(eventhandler) << L"Handler OnCTIv5CallControlStatusSelected";
  if (!context_.ctiDevices) return;
  mdl::CTIDeviceInfo device;
  // Looked up again by id, because the device list may have changed since the menu was built. A
  // device that is gone is replaced by the manager's current selection.
  if (!context_.ctiDevices->GetCTIDeviceInfoByDeviceId(entry.key, device))
    device = context_.ctiDevices->GetSelectedDeviceInfo();
  const CallControlStatusID type = FromCTIv5Text(device.deviceType);
  if (type == NONE) device = context_.ctiDevices->GetSelectedDeviceInfo();
  BLOG_DEBUG(eventhandler) << L"User Selected device " << device.deviceName << L" where device id is " << device.deviceId
                           << L" for CTI call control";
  settings::SetDeviceInfoDeviceId(*context_.settings, device.deviceId);
  context_.ctiDevices->SetSelectedDeviceInfo(device);
  // Going through the type id turns the device's own text into the one call control uses: TABLET
  // becomes tablet.
  if (context_.callControl) context_.callControl->SetSelectedDevice(ToCTIv5Text(FromCTIv5Text(device.deviceType)));
  ctiV5CallControlStatusSelected_(type, device);
}

}  // namespace gui
