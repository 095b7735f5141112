#pragma once

namespace gui {

// A window's address as log records print it.
inline const void* LogPtr(const void* p) { return p; }

}  // namespace gui
