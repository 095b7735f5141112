#pragma once

#include <string>

namespace mdl {

// A contact's record as a directory or vCard gives it.
struct ContactInfo {
  std::wstring displayName;
  // What a contact search keys its results by.
  std::wstring key;
};

}  // namespace mdl
