#include "sip_manager/bodies/dialog_info.h"

#include <ostream>

namespace mdl {

bool operator==(const DialogInfo& a, const DialogInfo& b) {
  return a.id == b.id && a.state == b.state && a.event == b.event && a.callId == b.callId &&
         a.localTag == b.localTag && a.remoteTag == b.remoteTag && a.duration == b.duration &&
         a.direction == b.direction && a.referredBy == b.referredBy &&
         a.referredByDisplayName == b.referredByDisplayName && a.local.identity == b.local.identity &&
         a.local.displayName == b.local.displayName && a.remote.identity == b.remote.identity &&
         a.remote.displayName == b.remote.displayName && a.remote.target == b.remote.target &&
         a.replacesCallId == b.replacesCallId && a.replacesLocalTag == b.replacesLocalTag &&
         a.replacesRemoteTag == b.replacesRemoteTag && a.local.targetParameters == b.local.targetParameters &&
         a.remote.targetParameters == b.remote.targetParameters;
}

namespace {

void WriteParameters(std::wostream& out, const wchar_t* name, const std::map<std::wstring, std::wstring>& params) {
  out << L"\t" << name << L": [" << std::endl;
  for (const auto& [key, value] : params) out << L"\t\t" << key << L": " << value << L"," << std::endl;
  out << L"\t]," << std::endl;
}

}  // namespace

std::wostream& operator<<(std::wostream& out, const DialogInfo& dialog) {
  static const wchar_t* const kEvents[] = {
      L"cancelled, ",  L"rejected, ", L"replaced, ",      L"local_bye, ",
      L"remote_bye, ", L"error, ",    L"timeout, ",       L"cti_not_found, ",
      L"cti_local_early_terminate, ", L"cti_remote_early_terminate, "};
  out << L"{" << std::endl;
  out << L"\tid: " << dialog.id << L"," << std::endl;
  if (dialog.callId) out << L"\tcallId: " << *dialog.callId << L"," << std::endl;
  if (dialog.event) out << L"\tevent: " << kEvents[*dialog.event] << std::endl;
  WriteParameters(out, L"localTargetParams", dialog.local.targetParameters);
  WriteParameters(out, L"remoteTargetParams", dialog.remote.targetParameters);
  out << L"}" << std::endl;
  return out;
}

}  // namespace mdl
