#include "ui/controls/after_click.h"

#include <wx/event.h>

namespace gui {

// (A call queued on an event handler dies with it.)
void OpenAfterClick(wxEvtHandler& owner, std::function<void()> open) { owner.CallAfter(std::move(open)); }

}  // namespace gui
