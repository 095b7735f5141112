#pragma once

#include <string>

namespace mdl {

// A settings key names one value: components separated by "/", the leading
// "/" optional ("server/instance" and "/server/instance" are the same
// setting), each component made of ASCII letters, digits and "-_.%" and none
// empty, "." or "..". The file format would otherwise resolve "..", "." and
// "//" as paths, and a key built with outside text could then land in
// another section (a ticket key on "/server/user-pwd", for instance). Keys
// differ only in more than letter case: the file compares names without it.
bool IsValidSettingKey(const std::wstring& key);

// The form in which keys that name the same setting are equal: with a
// leading "/" and ASCII letters in lower case. Meant for valid keys.
std::wstring FoldSettingKey(const std::wstring& key);

// Outside text (a server-given name, a window name) as one key component:
// every UTF-8 byte but ASCII letters, digits, "-" and "_" becomes "%" and two
// upper-case hexadecimal digits, so the result never holds "/" or "." and no
// two texts give the same component. The empty text gives "%".
//   L"/view/" + EscapeSettingKeyPart(name) + L"/x"
std::wstring EscapeSettingKeyPart(const std::wstring& text);

}  // namespace mdl
