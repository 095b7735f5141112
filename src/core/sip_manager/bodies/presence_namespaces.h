#pragma once
// The namespaces of a presence document, shared by its reader and writer.

namespace mdl::pidf {

inline constexpr wchar_t kPidf[] = L"urn:ietf:params:xml:ns:pidf";
inline constexpr wchar_t kDataModel[] = L"urn:ietf:params:xml:ns:pidf:data-model";
inline constexpr wchar_t kRpid[] = L"urn:ietf:params:xml:ns:pidf:rpid";
inline constexpr wchar_t kCipid[] = L"urn:ietf:params:xml:ns:pidf:cipid";
inline constexpr wchar_t kCaps[] = L"urn:ietf:params:xml:ns:pidf:caps";
inline constexpr wchar_t kXsi[] = L"http://www.w3.org/2001/XMLSchema-instance";
// The program's own presence extensions, as the telephony server names them.
inline constexpr wchar_t kVozerudiv[] = L"urn:brisol:params:xml:ns:pidf:vozerudiv";

}  // namespace mdl::pidf
