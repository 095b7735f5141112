/*
 * Lists the key bindings and lets the user edit one, restore the defaults or close. List row i
 * shows working_[i], and remembered_ holds the selected row, or -1 for none, so the list and
 * working_ must keep the same order. An accepted edit goes to the helper at once through Apply;
 * the file is written only when Close is clicked.
 */
#include "ui/keys/keyboard_binding_panel.h"

#include <boost/exception/diagnostic_information.hpp>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/after_click.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/edit_binding_dialog.h"
#include "ui/keys/key_binding_prompts.h"
#include "ui/keys/key_names.h"

namespace gui {

// Without prompts the panel makes its own message-box ones, so prompts_ is never null afterwards.
KeyboardBindingPanel::KeyboardBindingPanel(wxWindow* parent, AcceleratorHelper& helper,
                                           std::unique_ptr<IKeyBindingPrompts> prompts)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      helper_(helper),
      prompts_(prompts ? std::move(prompts) : std::make_unique<MessageBoxKeyBindingPrompts>()),
      working_(helper.GetBindings()) {
  wxBoxSizer* content = new wxBoxSizer(wxVERTICAL);
  content->Add(new wxStaticText(this, wxID_ANY, _("Please select a keyboard binding:")));
  content->AddSpacer(10);
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(300, 200),
                         wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
  content->Add(list_, 0, wxEXPAND);
  list_->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT);
  list_->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT);
  // The toolkit draws this list itself, row by row: a screen reader hears
  // the list by its name and the chosen row in its description.
  SetAccessibleNameWithParts(*list_, _("Keyboard bindings"));
  content->AddSpacer(15);

  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  restore_ = new wxButton(this, wxID_ANY, _("Restore Default Bindings"));
  restore_->SetToolTip(_("Restore the keyboard bindings to the defaults."));
  edit_ = new wxButton(this, wxID_ANY, _("Edit"));
  edit_->SetToolTip(_("Edit the selected keyboard binding."));
  close_ = new wxButton(this, wxID_CLOSE, _("Close"));
  close_->SetToolTip(_("Close this dialog."));
  buttons->Add(restore_);
  buttons->AddSpacer(15);
  buttons->Add(edit_);
  buttons->AddSpacer(10);
  buttons->Add(close_);
  content->Add(buttons, 1);
  // The buttons were created in their visual order, with restore first. This moves it last for the
  // Tab key: list, Edit, Close, Restore.
  restore_->MoveAfterInTabOrder(close_);

  wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(content, 1, wxALL, 10);
  SetSizer(outer);
  outer->SetSizeHints(this);

  // The shares leave 6 percent of the width unused: a client width of 300 gives columns of 210 and
  // 72.
  const int width = list_->GetClientSize().GetWidth();
  list_->SetColumnWidth(0, width * 70 / 100);
  list_->SetColumnWidth(1, width * 24 / 100);

  // Runs before the handlers below are bound, so the first fill can't reach them; later refreshes
  // run with them in place.
  RefreshList();

  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { EditSelectedBinding(); });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &KeyboardBindingPanel::OnItemSelected, this);
  list_->Bind(wxEVT_CHAR, &KeyboardBindingPanel::OnListChar, this);
  restore_->Bind(wxEVT_BUTTON, &KeyboardBindingPanel::OnRestoreDefaultsClicked, this);
  edit_->Bind(wxEVT_BUTTON, &KeyboardBindingPanel::OnEdit, this);
  close_->Bind(wxEVT_BUTTON, &KeyboardBindingPanel::OnCloseClicked, this);
}

KeyboardBindingPanel::~KeyboardBindingPanel() = default;

// Rebuilds every row from working_ and drops the selection, so Edit stays disabled until a row is
// selected again.
void KeyboardBindingPanel::RefreshList() {
  list_->DeleteAllItems();
  edit_->Disable();
  // A new list has no selection: Return must not edit a row the user did
  // not choose in it.
  remembered_ = -1;
  list_->SetFocus();
  for (std::size_t i = 0; i < working_.size(); ++i) {
    const long row = list_->InsertItem(static_cast<long>(i), working_[i].description);
    std::wstring text;
    // A binding whose combination has no name, such as a cleared one, keeps an empty second
    // column.
    if (FormatKeyCombination(working_[i].keyCode, working_[i].modifierFlags, text)) {
      list_->SetItem(row, 1, text);
    }
  }
}

void KeyboardBindingPanel::OnItemSelected(wxListEvent& event) {
  edit_->Enable();
  remembered_ = event.GetIndex();
  const wxString chosen = list_->GetItemText(remembered_, 0) + ": " + list_->GetItemText(remembered_, 1);
  // The focus can be in a child window of the list, so the children get the description as well as
  // the list itself.
  for (wxWindow* part : list_->GetChildren()) SetAccessibleDescription(*part, chosen);
  SetAccessibleDescription(*list_, chosen);
}

void KeyboardBindingPanel::OnListChar(wxKeyEvent& event) {
  // Returning without Skip keeps the list from also handling Return itself, which could open the
  // editor a second time.
  if (event.GetKeyCode() == WXK_RETURN && !event.HasAnyModifiers() && !event.ShiftDown()) {
    EditSelectedBinding();
    return;
  }
  event.Skip();
}

void KeyboardBindingPanel::OnEdit(wxCommandEvent&) {
  OpenAfterClick(*this, [this] { EditSelectedBinding(); });
}

// Reached from the Edit button, from Return and from activating a row, so it checks the selection
// itself instead of relying on the button being disabled.
void KeyboardBindingPanel::EditSelectedBinding() {
  if (remembered_ < 0 || static_cast<std::size_t>(remembered_) >= working_.size()) {
    return;
  }
  // Copied before the modal dialog runs, so the result goes to the row that was opened even if
  // remembered_ changes meanwhile.
  const std::size_t row = static_cast<std::size_t>(remembered_);
  EditBindingDialog dialog(this, helper_, working_[row]);
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }
  // The dialog starts from a copy of the binding and changes only its key and modifiers, so name,
  // description and command id come back as they were.
  working_[row] = dialog.GetBinding();
  std::wstring text;
  if (FormatKeyCombination(working_[row].keyCode, working_[row].modifierFlags, text)) {
    list_->SetItem(static_cast<long>(row), 1, text);
  }
  list_->SetFocus();
  // Passes the whole list, not just the edited row. The next EditBindingDialog asks this same
  // helper whether a combination is taken, so it has to know of each edit before another begins.
  helper_.Apply(working_);
}

void KeyboardBindingPanel::OnRestoreDefaultsClicked(wxCommandEvent&) {
  OpenAfterClick(*this, [this] {
    if (!prompts_->ConfirmRestoreDefaults(this)) {
      return;
    }
    // The order matters: working_ is read back after the restore. If it kept the old bindings, the
    // next edit would apply them all again.
    helper_.RestoreDefaults();
    working_ = helper_.GetBindings();
    RefreshList();
  });
}

// Saves on each click, whether or not anything was edited. The edits were handed to the helper
// earlier, so a failed save is logged and reported without undoing them.
void KeyboardBindingPanel::OnCloseClicked(wxCommandEvent&) {
  GetParent()->Close();
  try {
    helper_.Save();
  } catch (const AcceleratorHelperException& error) {
    BLOG_MESSAGE(brisol::log_channel::gui) << L"KeyboardBindingPanel::OnCloseClicked, Caught exception: "
                                           << brisol::Utf8ToWide(boost::diagnostic_information(error));
    prompts_->ShowSaveError(this);
  }
}

}  // namespace gui
