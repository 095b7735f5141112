#pragma once
// Small helpers the history windows share.

#include <string>

#include "brisolutils/timer_source.h"
#include "history/history_services.h"
#include "ui/controls/control_look.h"

class wxBitmap;

namespace gui::history {

// The program's picture of that file name (throws for a missing one).
inline const wxBitmap& Picture(const std::wstring& name) { return ControlLook().GetBitmap(name); }

// The services' clock, else the GUI loop's.
inline mdl::ITimerSource& TimersOf(const HistoryServices& services) {
  return services.timers ? *services.timers : mdl::GlibTimerSource();
}

}  // namespace gui::history
