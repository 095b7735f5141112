#pragma once

#include <string>

namespace mdl {

class IRemoteSettings;

// Whether a text setting reads differently in two configuration documents
// (the new one first): exactly, letter case and blanks included. The getter
// runs once on each, on `first` first.
bool IsRemoteSettingChanged(std::wstring (IRemoteSettings::*getter)() const, const IRemoteSettings& first,
                            const IRemoteSettings& second);
// The same for getters with a default text (`defaultText` never null).
bool IsRemoteSettingChanged(std::wstring (IRemoteSettings::*getter)(const std::wstring&) const,
                            const IRemoteSettings& first, const IRemoteSettings& second, const wchar_t* defaultText);

}  // namespace mdl
