#include "sip_manager/utils/data_log_output.h"

#include "brisolutils/text_conversions.h"

namespace resip {

std::wostream& operator<<(std::wostream& out, const Data& data) { return out << brisol::Widen(data.str()); }

}  // namespace resip
