/*
 * Edits stored presence shortcuts one at a time beside the list they come from. A click on a row
 * ends in SelectShortcutRow, the form shows that row's shortcut, and a save or a delete goes out
 * through the shortcut manager, whose signals bring the results back. The base form dialog reaches
 * this class through the overrides for comparing, applying and closing the form. The configuration
 * document behind the services decides which controls the form has, so several control pointers
 * may stay null.
 */
#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "engine/presence/ishortcut_manager.h"
#include "presence/shortcut_dialog/shortcut_dialog_services.h"
#include "ui/server_forms/server_form_dialog.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxPanel;
class wxTextCtrl;

namespace gui {

class FetchSchedule;
class IconListWindow;
class PresenceShortcutListItem;
class PresenceShortcutListWindow;
class ServerInfoBar;
class ServerListPanels;

// The modeless "Presence shortcuts" dialog: the user's shortcuts as rows on
// the left, a form for one of them on the right, failures in a bar on top.
// Every save and delete goes to the shortcut service at once and the list is
// fetched again after it. Closing it destroys it; the destructor raises the
// closed signal. GUI thread.
class PresenceShortcutDialog : public ServerFormDialog {
 public:
  // The slot gets the dialog while its destructor runs: use the pointer to forget the dialog, not
  // to work with its form.
  typedef Signal<void(PresenceShortcutDialog*)> ClosedSignal;

  static constexpr int kActivityChoiceId = 6999;
  static constexpr int kNameFieldId = 7000;
  static constexpr int kDurationChoiceId = 7001;
  static constexpr int kAvailabilityChoiceId = 7002;
  static constexpr int kDiversionChoiceId = 7003;
  static constexpr int kDiversionNumberId = 7004;
  static constexpr int kCancelButtonId = 7006;
  static constexpr int kSaveButtonId = 7007;
  static constexpr int kAddButtonId = 7099;
  static constexpr int kDeleteButtonId = 7103;
  static constexpr int kListId = 7104;
  // The pictures a shortcut may carry, in the icon picker's order.
  static const wchar_t* const kImageIds[9];

  PresenceShortcutDialog(wxWindow* parent, const wxString& title, const ShortcutDialogServices& services);
  // Out of line because the unique_ptr members hold types that are merely declared here; they must
  // be complete where the destructor is defined.
  ~PresenceShortcutDialog() override;

  ClosedSignal::Connection ConnectOnClosed(const ClosedSignal::Slot& slot) { return closed_.Connect(slot); }

  // The answer comes later. When the server refuses the list, the rows of the last answer stay and
  // the info bar tells the failure.
  void GetShortcuts();
  // The row list's click, after it selected the row.
  void SelectShortcutRow(PresenceShortcutListItem* row);

  // For tests: what the dialog shows.
  int GetListState() const;
  PresenceShortcutListWindow* GetList() const { return list_; }
  IconListWindow* GetIconPicker() const { return icons_; }
  bool IsInfoBarShown() const;
  wxString GetInfoText() const;
  bool IsFormShown() const;
  wxTextCtrl* GetNameField() const { return nameField_; }
  wxChoice* GetActivityChoice() const { return activityChoice_; }
  // Null when the configuration enables no features, as are the diversion choice and its number
  // field. Check before use.
  wxChoice* GetAvailabilityChoice() const { return availabilityChoice_; }
  wxChoice* GetDurationChoice() const { return durationChoice_; }
  wxChoice* GetDiversionChoice() const { return diversionChoice_; }
  wxTextCtrl* GetDiversionNumberField() const { return numberField_; }
  wxButton* GetSaveButton() const { return saveButton_; }
  wxButton* GetCancelButton() const { return cancelButton_; }
  wxBitmapButtonEx* GetAddButton() const { return addButton_; }
  wxBitmapButtonEx* GetDeleteButton() const { return deleteButton_; }

 private:
  void BuildListSide(wxBoxSizer* columns);
  void BuildDetailsSide(wxBoxSizer* columns);
  void FillDurationChoice();
  bool HasFeature(const wchar_t* name) const;
  // Null when the source in the services answers null, so each caller has to allow for that.
  boost::shared_ptr<mdl::IRemoteSettings> Remote() const;

  void OnGetShortcutsDone(long responseCode, mdl::presence::Shortcuts& shortcuts);
  void OnSetShortcutDone(long responseCode, const boost::shared_ptr<mdl::presence::IShortcut>& shortcut);
  // A shortcut the server no longer has counts as deleted: the list is read again and no failure
  // is shown.
  void OnDeleteShortcutDone(long responseCode, const boost::shared_ptr<mdl::presence::IShortcut>& shortcut);
  void FillList(const mdl::presence::Shortcuts& shortcuts);
  void AddOrUpdateShortcutRow(const boost::shared_ptr<mdl::presence::IShortcut>& shortcut);
  void SetListState(int state);

  void SetSelectedShortcut(const boost::shared_ptr<mdl::presence::IShortcut>& shortcut);
  void ShowShortcut(const mdl::presence::IShortcut& shortcut);
  void ResetForm();
  void ShowNoSelection();
  void ShowForm();
  void CloseForm() override;
  // Picking an activity the configuration marks as not available, such as At lunch in the tests,
  // turns the availability choice to Do not disturb.
  void UpdateAvailabilityFromActivity();
  void EnableNumberFieldForMode(int mode);
  int ChosenDiversionMode(bool* hasData = nullptr) const;
  // Takes the form's values, not those of the stored shortcut. A stored length of 20 minutes
  // matches no duration entry, so the form shows No end time and the save stores that.
  boost::shared_ptr<mdl::presence::IShortcut> BuildShortcut() const;
  // A new diversion mode or another icon counts as a change just as a new name does.
  bool IsUnchanged() const override;
  bool ValidateDiversionNumber();
  void Save();
  wxString SaveChangesQuestion() const override;
  void ShowInfo(const wxString& text);
  void HideInfo();
  void Relayout();
  void LogSpots() const;

  void OnActivate(wxActivateEvent& event);
  void OnSaveButton(wxCommandEvent& event);
  void OnAddButton(wxCommandEvent& event);
  void OnDeleteButton(wxCommandEvent& event);
  void OnDiversionChoice(wxCommandEvent& event);
  void OnActivityChoice(wxCommandEvent& event);
  void OnApplyChanges() override;
  void OnDeleteConfirmationYes();

  ShortcutDialogServices services_;
  mdl::presence::IShortcutManager* manager_;
  ClosedSignal closed_;
  boost::shared_ptr<mdl::presence::IShortcut> shownShortcut_;
  // The answer to the delete question brings no shortcut with it, so the one in question is kept
  // here meanwhile.
  boost::shared_ptr<mdl::presence::IShortcut> shortcutToDelete_;
  // A stored shortcut is shown: a save updates it instead of creating one.
  bool editing_ = false;

  std::unique_ptr<ServerInfoBar> info_;
  std::unique_ptr<ServerListPanels> panels_;
  // The controls are child windows, which wxWidgets deletes with their parent; these pointers do
  // not own them.
  PresenceShortcutListWindow* list_ = nullptr;
  IconListWindow* icons_ = nullptr;
  wxBitmapButtonEx* addButton_ = nullptr;
  wxBitmapButtonEx* deleteButton_ = nullptr;
  wxPanel* noItemPanel_ = nullptr;
  wxPanel* formPanel_ = nullptr;
  wxTextCtrl* nameField_ = nullptr;
  wxChoice* activityChoice_ = nullptr;
  wxChoice* availabilityChoice_ = nullptr;
  wxChoice* durationChoice_ = nullptr;
  wxChoice* diversionChoice_ = nullptr;
  wxTextCtrl* numberField_ = nullptr;
  wxButton* saveButton_ = nullptr;
  wxButton* cancelButton_ = nullptr;

  // Members go in reverse order, so fetch_ and the connections are destroyed before the panels and
  // the info bar. Keep them below what their callbacks use.
  mdl::presence::IShortcutManager::ShortcutsSignal::Connection listConnection_;
  mdl::presence::IShortcutManager::ShortcutSignal::Connection setConnection_;
  mdl::presence::IShortcutManager::ShortcutSignal::Connection deleteConnection_;
  boost::signals2::scoped_connection deleteYesConnection_;
  std::unique_ptr<FetchSchedule> fetch_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
