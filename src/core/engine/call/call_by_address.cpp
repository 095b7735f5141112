#include "engine/call/call_by_address.h"

#include <stdexcept>

#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_manager.h"
#include "resip/name_addr.h"

namespace mdl {

std::wstring CallAddressFromText(const std::wstring& typed, const std::wstring& domain) {
  const auto first = typed.find_first_not_of(L" \t");
  if (first == std::wstring::npos) {
    return {};
  }
  std::wstring text = typed.substr(first, typed.find_last_not_of(L" \t") - first + 1);
  if (text.rfind(L"sip:", 0) == 0 || text.rfind(L"sips:", 0) == 0) {
    return text;
  }
  if (text.find(L'@') == std::wstring::npos) {
    text += L"@" + domain;
  }
  return L"sip:" + text;
}

ILocalCallChannel::Ptr CallAddress(ILocalCallManager& calls, const std::wstring& address) {
  resip::NameAddr target;
  try {
    target = resip::NameAddr(resip::Data(brisol::WideToUtf8(address)));
  } catch (const std::exception&) {
    throw std::invalid_argument("not a SIP address");
  }
  if (target.uri().host().empty()) {
    throw std::invalid_argument("not a SIP address");
  }
  return calls.CreateOutgoing(target, true);
}

}  // namespace mdl
