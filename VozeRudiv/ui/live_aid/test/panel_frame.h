#pragma once
// A frame on the screen holding a live aid panel on the test's manager:
// what the panel's and the notices' tests look at.

#include <memory>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "gui/input.h"
#include "ui/controls/abstract_panel.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"

namespace liveaidtest {

struct PanelFrame {
  // Shown and active; the caller destroys the frame.
  PanelFrame(const std::shared_ptr<mdl::LiveAidManager>& manager, const char* title, const wxSize& size) {
    frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), size);
    content = new gui::AbstractPanel(frame, nullptr, wxVERTICAL, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    frame->SetSizer(sizer);
    panel = new gui::LiveAidPanel(manager, content, nullptr, wxHORIZONTAL);
    frame->Show();
    testsupport::gui::ShowAndActivate(*frame);
    frame->Layout();
  }

  wxFrame* frame = nullptr;
  gui::AbstractPanel* content = nullptr;
  gui::LiveAidPanel* panel = nullptr;
};

}  // namespace liveaidtest
