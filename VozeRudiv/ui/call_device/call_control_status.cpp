#include "ui/call_device/call_control_status.h"

namespace gui::CallControlStatus {

std::wstring ToCTIText(CallControlStatusID id) {
  switch (id) {
    case NONE: return L"none";
    case VOZERUDIV: return L"soft";
    case DESKPHONE: return L"desktop";
    case MOBILE: return L"mobile";
    case ALL_PHONES: return L"";
    case FXS: return L"fxs";
    case EXTERNAL_PBX: return L"external_pbx";
    case UNKNOWN: return L"unknown";
    case FAX: return L"fax";
    case MOBILE_VOIP: return L"mobile_voip";
    default: return L"default";
  }
}

std::wstring ToCTIv5Text(CallControlStatusID id) {
  switch (id) {
    case NONE: return L"none";
    case VOZERUDIV: return L"VOZERUDIV";
    case DESKPHONE: return L"DESKPHONE";
    case MOBILE: return L"MOBILE";
    case TABLET: return L"TABLET";
    case DECT: return L"DECT";
    case PBX: return L"PBX";
    case THIRD_PARTY: return L"THIRD_PARTY";
    default: return L"default";
  }
}

CallControlStatusID FromCTIText(const std::wstring& t) {
  if (t == L"soft") return VOZERUDIV;
  if (t == L"desktop") return DESKPHONE;
  if (t == L"mobile" || t == L"mobile_voip") return MOBILE;
  if (t.empty()) return ALL_PHONES;
  if (t == L"fxs") return FXS;
  if (t == L"external_pbx" || t == L"PBX") return EXTERNAL_PBX;
  if (t == L"unknown") return UNKNOWN;
  if (t == L"fax") return FAX;
  return NONE;
}

CallControlStatusID FromCTIv5Text(const std::wstring& t) {
  if (t == L"VOZERUDIV") return VOZERUDIV;
  if (t == L"DESKPHONE") return DESKPHONE;
  if (t == L"MOBILE") return MOBILE;
  if (t == L"TABLET") return TABLET;
  if (t == L"DECT") return DECT;
  if (t == L"PBX") return PBX;
  if (t == L"THIRD_PARTY") return THIRD_PARTY;
  return NONE;
}

}  // namespace gui::CallControlStatus
