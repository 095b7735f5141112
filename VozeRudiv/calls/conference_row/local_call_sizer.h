#pragma once

#include <wx/event.h>
#include <wx/sizer.h>

#include "engine/call/iadhoc_conf_channel.h"

class wxBitmapButtonEx;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;
class wxStaticTextEx;

namespace gui {

class LocalConfCallListItem;

// One participant's line of the conference row: name, identity mark,
// state and a hang-up button. The line's controls are children of the row;
// the line is their layout and receives their clicks.
class LocalCallSizer : public wxEvtHandler, public wxBoxSizer {
 public:
  enum MenuIds { IdMenuHangup = 3 };

  LocalCallSizer(LocalConfCallListItem* owner, const mdl::adhocconf::AdHocConfParticipant& participant,
                 int buttonId);
  // Destroys the line's controls.
  ~LocalCallSizer() override;

  void UpdateGUI();
  // The line's own menu: "Hang up".
  void ShowMenu();

  const mdl::adhocconf::AdHocConfParticipant& GetParticipant() const { return participant_; }
  // The same participant as the last conference document has it.
  void SetParticipant(const mdl::adhocconf::AdHocConfParticipant& participant) { participant_ = participant; }
  wxStaticTextEx* GetNameText() const { return nameText_; }
  wxStaticText* GetStateText() const { return stateText_; }
  wxBitmapButtonEx* GetHangupButton() const { return hangupButton_; }

 private:
  void OnHangupBtn(wxCommandEvent& event);
  void OnMenuClicked(wxCommandEvent& event);

  LocalConfCallListItem* owner_;
  mdl::adhocconf::AdHocConfParticipant participant_;
  wxStaticLine* separator_ = nullptr;
  wxStaticTextEx* nameText_ = nullptr;
  wxStaticBitmap* identityImage_ = nullptr;
  wxStaticText* stateText_ = nullptr;
  wxStaticBitmap* placeholderImage_ = nullptr;
  wxBitmapButtonEx* hangupButton_ = nullptr;
};

}  // namespace gui
