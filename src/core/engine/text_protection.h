#pragma once
// The cipher over texts that are kept out of plain sight in local caches
// (the cached configuration document): RC4 under a configured key, carried
// as Base64. It hides a text from a casual look only; what must stay secret
// goes through the settings store's protection as well.

#include <string>

namespace mdl {

// The UTF-8 bytes of the text, RC4 under the key's bytes, in standard Base64
// without line breaks. An empty text or an empty key gives the empty text.
std::wstring EncryptBase64String(const std::string& key, const std::wstring& text);

// The reverse. The empty text gives the empty text; anything that is not
// standard Base64 throws std::invalid_argument.
std::wstring DecryptBase64String(const std::string& key, const std::wstring& text);

}  // namespace mdl
