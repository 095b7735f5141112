#include "engine/call/call_by_address.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <stdexcept>

#include "brisolutils/text_conversions.h"
#include "engine/call/icall_media_source.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "resip/name_addr.h"
#include "resip/parameter_types.h"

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

namespace {

// "tel:+47 22-33", "callto://1234" and "+47 (22) 33" to the number alone;
// other text as it stands.
std::wstring NumberOfCallRequest(const std::wstring& text) {
  std::wstring rest = text;
  for (const std::wstring scheme : {L"tel:", L"callto:"}) {
    if (rest.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), rest.begin(),
                   [](wchar_t a, wchar_t b) { return a == static_cast<wchar_t>(std::towlower(b)); })) {
      rest.erase(0, scheme.size());
      while (!rest.empty() && rest.front() == L'/') rest.erase(0, 1);
      break;
    }
  }
  // A number's visual separators (as a mail or a web page writes it, the
  // no-break space included) are no part of a SIP user name; text that is
  // more than a number stays as it is.
  static const wchar_t separators[] = L" -.()\u00a0";
  const bool number = rest.find_first_of(L"0123456789") != std::wstring::npos &&
                      rest.find_first_not_of(std::wstring(L"0123456789+*#") + separators) == std::wstring::npos;
  if (number) {
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](wchar_t c) { return std::wcschr(separators, c) != nullptr; }),
               rest.end());
  }
  return rest;
}

resip::NameAddr SipAddress(const std::wstring& address) {
  resip::NameAddr target;
  try {
    target = resip::NameAddr(resip::Data(brisol::WideToUtf8(address)));
  } catch (const std::exception&) {
    throw std::invalid_argument("not a SIP address");
  }
  if (target.uri().host().empty()) {
    throw std::invalid_argument("not a SIP address");
  }
  return target;
}

}  // namespace

resip::NameAddr MakeDialUri(const std::wstring& request, const std::wstring& domain) {
  return SipAddress(CallAddressFromText(NumberOfCallRequest(request), domain));
}

std::wstring WhyNoCallNow(ISoundSettings* sound) {
  // The question the call's media asks before it takes the voice engine.
  if (sound && !sound->IsSoundCardPresent()) {
    return sound->GetSoundServerProblem().empty()
               ? L"The call could not be placed: no speaker or microphone."
               : L"The call could not be placed: no sound server.";
  }
  return L"The call could not be placed now.";
}

ILocalCallChannel::Ptr CallAddress(ILocalCallManager& calls, const std::wstring& address) {
  return calls.CreateOutgoing(SipAddress(address), true);
}

RemoteId TransferTargetAt(const std::wstring& address) { return RemoteId(SipAddress(address), false); }

ILocalCallChannel::Ptr CallReplacing(ILocalCallManager& calls, const std::wstring& address,
                                     const std::wstring& displayName, const std::wstring& callId,
                                     const std::wstring& fromTag, const std::wstring& toTag) {
  OutgoingCallRequest request;
  request.target = SipAddress(address);
  if (!displayName.empty()) request.target.displayName() = resip::Data(brisol::WideToUtf8(displayName));
  request.replaces = ReplaceDialogInfo{brisol::WideToUtf8(callId), brisol::WideToUtf8(toTag),
                                       brisol::WideToUtf8(fromTag), false};
  return calls.CreateOutgoing(request);
}

resip::NameAddr WithCallParameters(const resip::NameAddr& target, const std::wstring& role, bool bypassDiversion,
                                   bool intrude) {
  resip::NameAddr result = target;
  static const resip::ExtensionParameter roleParameter("call-with-role");
  static const resip::ExtensionParameter bypassParameter("diversion-bypass");
  static const resip::ExtensionParameter intrusionParameter("intrusion");
  if (!role.empty()) result.uri().param(roleParameter) = resip::Data(brisol::WideToUtf8(role));
  if (bypassDiversion) result.uri().param(bypassParameter) = resip::Data(std::string("true"));
  if (intrude) result.uri().param(intrusionParameter) = resip::Data(std::string("true"));
  return result;
}

bool AnswerPlaceAddress(const std::wstring& uri, resip::NameAddr& address) {
  try {
    address = resip::NameAddr(resip::Uri(resip::Data(brisol::WideToUtf8(uri))));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsConferenceTarget(const resip::NameAddr& target) {
  static const resip::ExtensionParameter confId("conf-id");
  return target.uri().exists(confId);
}

std::wstring SupportAddressOf(const ILocalCallChannel& call) {
  resip::NameAddr address;
  if (!call.GetExtraAddress(address)) return std::wstring();
  return brisol::Utf8ToWide(resip::Data::from(address.uri()).str());
}

std::wstring RemotePartyLabel(const ILocalCallChannel& call) {
  const resip::NameAddr remote = call.GetRemoteNameAddr();
  std::wstring name = brisol::Utf8ToWide(remote.displayName().str());
  if (name.empty()) name = brisol::Utf8ToWide(remote.uri().user().str());
  if (name.empty()) name = brisol::Utf8ToWide(remote.uri().host().str());
  return name;
}

std::wstring RemotePartyAddress(const ILocalCallChannel& call) {
  return brisol::Utf8ToWide(call.GetRemoteNameAddr().uri().getAor().str());
}

}  // namespace mdl
