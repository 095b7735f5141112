#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gui {

// What a preferences page hands the dialog's OK step: (key, value) pairs in
// the page's order, all written in one settings batch.
typedef std::vector<std::pair<std::wstring, std::wstring>> SettingsList;

inline const wchar_t* BoolText(bool value) { return value ? L"1" : L"0"; }

}  // namespace gui
