/*
 * Keeps a stack of the running modal dialogs through the toolkit's hook: Enter pushes, Exit
 * removes, and EndInnermost pops from the back until one could be ended. Message boxes are
 * answered through GTK, other dialogs through EndModal.
 */
#include "program/app/modal_dialogs.h"

#include <algorithm>

#include <dlfcn.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

namespace {

constexpr int kGtkResponseCancel = -6;

// The toolkit's message box runs GTK's own dialog loop, which EndModal does
// not reach: it is answered through GTK (loaded by the toolkit).
bool AnswerNativeMessageBox(wxDialog& dialog) {
  using Respond = void (*)(void*, int);
  static auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  if (!respond || !dialog.GetHandle()) return false;
  respond(dialog.GetHandle(), kGtkResponseCancel);
  return true;
}

}  // namespace

ModalDialogs::ModalDialogs() { Register(); }

ModalDialogs::~ModalDialogs() { Unregister(); }

int ModalDialogs::Enter(wxDialog* dialog) {
  open_.push_back(dialog);
  // wxID_NONE lets the dialog run; another value would be taken as its answer without showing it.
  return wxID_NONE;
}

void ModalDialogs::Exit(wxDialog* dialog) {
  // Not finding it is normal: EndInnermost has already removed a dialog it ended. base() points
  // one past a reverse iterator's element, hence the step: with [A, B] and B leaving,
  // next(found).base() is B.
  const auto found = std::find(open_.rbegin(), open_.rend(), dialog);
  if (found != open_.rend()) open_.erase(std::next(found).base());
}

bool ModalDialogs::EndInnermost() {
  while (!open_.empty()) {
    wxDialog* dialog = open_.back();
    open_.pop_back();
    BLOG_INFO(brisol::log_channel::gui) << L"Ends the modal dialog \"" << dialog->GetTitle().ToStdWstring() << L"\"";
    if (dynamic_cast<wxMessageDialog*>(dialog) != nullptr) {
      if (AnswerNativeMessageBox(*dialog)) return true;
      continue;
    }
    if (dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      return true;
    }
  }
  return false;
}

}  // namespace gui
