#include "ui/call_device/call_device_look.h"

#include <stdexcept>

#include "engine/cti/icti_device_info_manager.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "ui/call_device/call_control_status.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"

namespace gui {

using namespace CallControlStatus;

std::wstring GetDeviceLabelForType(CallControlStatusID type) {
  const char* word = nullptr;
  switch (type) {
    case VOZERUDIV: word = "Vozerudiv"; break;
    case DESKPHONE: word = "Desktop phone"; break;
    case MOBILE: word = "Mobile Phone"; break;
    case ALL_PHONES: word = "All Phones"; break;
    case FXS: word = "Analog desktop phone (FXS)"; break;
    case EXTERNAL_PBX: word = "External PBX"; break;
    case FAX: word = "Fax"; break;
    default: return Tr("Call With / Call Control");
  }
  return Tr("Call Using ") + Tr(word);
}

namespace {

const wchar_t* IconStem(CallControlStatusID type) {
  switch (type) {
    case DESKPHONE: return L"device_deskphone";
    case MOBILE: return L"device_mobile";
    case ALL_PHONES: return L"device_all";
    case FXS: return L"device_fxs";
    case EXTERNAL_PBX: return L"device_pbx";
    case UNKNOWN: return L"device_unknown";
    case FAX: return L"device_fax";
    default: return nullptr;
  }
}

}  // namespace

std::wstring GetDeviceHoverIconForType(CallControlStatusID type) {
  const wchar_t* stem = IconStem(type);
  return stem ? std::wstring(stem) + L"_hover" : L"phone_small";
}

std::wstring GetDeviceShadowIconForType(CallControlStatusID type) {
  const wchar_t* stem = IconStem(type);
  return stem ? std::wstring(stem) + L"_shadow_n.png" : L"phone_small_n.png";
}

CallDeviceLook LookOfCallDevice(const mdl::ISettingsManager* settings, bool ctiv5,
                                const mdl::ICTIDeviceInfoManager* devices) {
  CallDeviceLook look;
  CallControlStatusID type = VOZERUDIV;
  std::wstring name;
  if (ctiv5) {
    const std::wstring id = settings ? settings->GetString(L"/advanced-call-options/device-info-device-id", L"") : L"";
    mdl::CTIDeviceInfo device;
    if (!id.empty() && devices && devices->GetCTIDeviceInfoByDeviceId(id, device)) {
      name = device.deviceName;
      // The device kinds of version 5 drawn as their classic neighbours.
      switch (FromCTIv5Text(device.deviceType)) {
        case DESKPHONE: type = DESKPHONE; break;
        case MOBILE: case TABLET: case DECT: type = MOBILE; break;
        case PBX: type = EXTERNAL_PBX; break;
        case THIRD_PARTY: type = UNKNOWN; break;
        default: type = VOZERUDIV; break;
      }
    }
  } else {
    const std::wstring place =
        settings ? settings->GetString(L"/advanced-call-options/answer-place-type", L"soft") : L"soft";
    type = FromCTIText(place);
    if (type == NONE) type = VOZERUDIV;
  }
  look.normal = GetDeviceShadowIconForType(type);
  look.hoverBase = GetDeviceHoverIconForType(type);
  look.label = name.empty() ? GetDeviceLabelForType(type) : Tr("Call Using ") + name;
  return look;
}

void ShowCallDevice(wxBitmapButtonEx& button, const CallDeviceLook& look) {
  try {
    button.SetBitmapName(look.hoverBase);
    button.SetBitmapLabel(ControlLook().GetBitmap(look.normal));
  } catch (const std::invalid_argument&) {
    button.SetBitmapName(L"phone_small");
  }
}

}  // namespace gui
