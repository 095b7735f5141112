#pragma once
// The namespaces of a presence document, shared by its reader and writer.

#include <string_view>

namespace mdl::pidf {

inline constexpr std::wstring_view kPidf = L"urn:ietf:params:xml:ns:pidf";
inline constexpr std::wstring_view kDataModel = L"urn:ietf:params:xml:ns:pidf:data-model";
inline constexpr std::wstring_view kRpid = L"urn:ietf:params:xml:ns:pidf:rpid";
inline constexpr std::wstring_view kCipid = L"urn:ietf:params:xml:ns:pidf:cipid";
inline constexpr std::wstring_view kCaps = L"urn:ietf:params:xml:ns:pidf:caps";
inline constexpr std::wstring_view kXsi = L"http://www.w3.org/2001/XMLSchema-instance";
// The program's own presence extensions, as the telephony server names them.
inline constexpr std::wstring_view kVozerudiv = L"urn:brisol:params:xml:ns:pidf:vozerudiv";

}  // namespace mdl::pidf
