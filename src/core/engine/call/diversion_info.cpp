#include "engine/call/diversion_info.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/session.h"
#include "sip_manager/utils/diversion_name_addr.h"

namespace mdl {

std::vector<DiversionInfo> DiversionInfoOf(const Session* session) {
  std::vector<DiversionInfo> records;
  if (!session) return records;
  for (const resip::NameAddr& header : session->GetDiversions()) {
    try {
      const DiversionNameAddr diversion(header);
      records.push_back(DiversionInfo{header, brisol::Utf8ToWide(diversion.GetReason().str()),
                                      brisol::Utf8ToWide(diversion.GetPrivacy().str()),
                                      brisol::Utf8ToWide(diversion.GetScreen().str())});
    } catch (const std::exception& e) {
      BLOG_WARNING(brisol::log_channel::session)
          << L"A Diversion header that does not read is left out: " << brisol::Utf8ToWide(e.what());
    }
  }
  return records;
}

bool MayNameDivertingParty(const DiversionInfo& record) { return record.privacy.empty() || record.privacy == L"off"; }

}  // namespace mdl
