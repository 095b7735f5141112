#pragma once
// The standard main window as the views' tests open it: built over the
// test's services in a layout, 1100 by 700, shown and painted.

#include <wx/gdicmn.h>

#include "gui/pump.h"
#include "window/standard_view/standard_view2.h"

namespace viewtest {

inline gui::StandardView2* ShowStandardView(const gui::FrameServices& services,
                                            const gui::StandardViewServices& viewServices,
                                            gui::StandardView2::ViewLayout layout) {
  auto* view = new gui::StandardView2(services, viewServices);
  view->Construct();
  view->SetLayout(layout);
  view->SetSize(view->FromDIP(wxSize(1100, 700)));
  view->Show();
  testsupport::gui::PumpIdle();
  return view;
}

}  // namespace viewtest
