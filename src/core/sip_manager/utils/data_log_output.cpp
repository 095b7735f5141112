/*
 * Writes SIP byte strings to wide log streams, masking credentials before the bytes are widened.
 */
#include "sip_manager/utils/data_log_output.h"

#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"

namespace resip {

std::wostream& operator<<(std::wostream& out, const Data& data) {
  return out << brisol::Widen(brisol::MaskCredentials(data.view()));
}

}  // namespace resip
