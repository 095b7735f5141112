#pragma once
// What the dialog tests do as the user: a button's click, a choice's pick,
// and the answer to the program's question box.

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "ui/controls/message_dialog.h"

namespace dialogtest {

// The button's click event, as the button sends it.
inline void Click(wxWindow& window) {
  wxCommandEvent click(wxEVT_BUTTON, window.GetId());
  click.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(click);
}

// Chooses an entry as the user's pick would: the selection, then its event.
inline void Choose(wxChoice& choice, const wxString& text) {
  const int index = choice.FindString(text);
  ASSERT_NE(index, wxNOT_FOUND) << text;
  choice.SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
  event.SetEventObject(&choice);
  event.SetInt(index);
  choice.GetEventHandler()->ProcessEvent(event);
}

// The question on the screen, if any.
inline MessageDialog* OpenQuestion() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* question = dynamic_cast<MessageDialog*>(window); question && question->IsShown()) return question;
  }
  return nullptr;
}

// The question the dialog asked, answered with a click as the user would.
inline bool Answer(bool yes) {
  MessageDialog* question = nullptr;
  if (!testsupport::gui::PumpUntil([&] { return (question = OpenQuestion()) != nullptr; })) return false;
  if (!testsupport::gui::ShowAndActivate(*question)) return false;
  wxWindow* button = question->FindWindow(yes ? wxID_YES : wxID_NO);
  if (!button) return false;
  testsupport::gui::ClickOn(*button);
  return testsupport::gui::PumpUntil([&] { return OpenQuestion() == nullptr; });
}

}  // namespace dialogtest
