#pragma once

// The texts the main frame's parts fill in, private to the frame's sources.

#include <string>

#include <boost/format.hpp>

#include "ui/base/translate.h"

namespace gui {

// The translation of `format` with its one placeholder ("%1%") filled.
inline std::wstring Fill(const char* format, const std::wstring& value) {
  return (boost::wformat(Tr(format)) % value).str();
}

}  // namespace gui
