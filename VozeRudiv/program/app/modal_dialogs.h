#pragma once

#include <vector>

#include <wx/modalhook.h>

namespace gui {

// The modal dialogs open at the moment, innermost last, as the toolkit
// enters and leaves their loops; the program's end closes them from the
// inside out. Registered for its life. GUI thread.
class ModalDialogs : public wxModalDialogHook {
 public:
  ModalDialogs();
  ~ModalDialogs() override;

  // Ends the innermost modal dialog as Cancel would; false when none is
  // open. Its loop ends once the caller's handler has returned.
  bool EndInnermost();
  std::size_t Count() const { return open_.size(); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  std::vector<wxDialog*> open_;
};

}  // namespace gui
