#pragma once

#include <memory>
#include <optional>

#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "dialogs/server_settings/server_dialog_services.h"
#include "engine/diversion/idiversion_mapping_manager.h"
#include "ui/server_forms/server_form_dialog.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxPanel;
class wxTextCtrl;
class wxStaticText;

namespace gui {

class CallDiversionListItem;
class CallDiversionListWindow;
class FetchSchedule;
class ServerInfoBar;
class ServerListPanels;

// The modeless "Activity diversions" dialog: the server's table of activity
// diversions as rows on the left, a form for one of them on the right, and
// failures in a bar on top. Every change reads the server's table afresh and
// writes it back whole with the change made to it, so a change made
// elsewhere in the meantime is kept. Closing it destroys it. GUI thread.
class CallDiversionDialog : public ServerFormDialog {
 public:
  typedef Signal<void(CallDiversionDialog*)> ClosedSignal;

  static constexpr int kActivityChoiceId = 6999;
  static constexpr int kNumberFieldId = 7000;
  static constexpr int kCancelButtonId = 7003;
  static constexpr int kSaveButtonId = 7004;
  static constexpr int kAddButtonId = 7099;
  static constexpr int kDeleteButtonId = 7103;
  static constexpr int kListId = 7104;

  CallDiversionDialog(const wxString& title, const ServerDialogServices& services);
  ~CallDiversionDialog() override;

  ClosedSignal::Connection ConnectOnClosed(const ClosedSignal::Slot& slot) { return closed_.Connect(slot); }

  // The row list's click, after it selected the row.
  void OnListItemSelected(CallDiversionListItem* row);

  // For tests: what the dialog shows.
  int GetListState() const;
  CallDiversionListWindow* GetList() const { return list_; }
  bool IsInfoBarShown() const;
  wxString GetInfoText() const;
  bool IsFormShown() const;
  wxChoice* GetActivityChoice() const { return activityChoice_; }
  wxTextCtrl* GetNumberField() const { return numberField_; }
  wxButton* GetSaveButton() const { return saveButton_; }
  wxBitmapButtonEx* GetAddButton() const { return addButton_; }
  wxBitmapButtonEx* GetDeleteButton() const { return deleteButton_; }

 private:
  // A change waiting for the fresh table it is to be made to.
  struct PendingWrite {
    bool erase = false;
    mdl::diversion::DiversionMapping mapping;
  };

  void BuildLeftColumn(wxBoxSizer* columns);
  void BuildRightColumn(wxBoxSizer* columns);
  void FetchMappings();
  void SendMappings(const mdl::diversion::DiversionMappings& mappings);
  void StartWrite(const PendingWrite& write);
  void FinishWrite(bool fetched);
  void OnQueryDiversionMappingsStatusChanged(mdl::diversion::RequestStatus status,
                                             const mdl::diversion::OperationResult& result);
  void OnSetDiversionMappingsStatusChanged(mdl::diversion::RequestStatus status,
                                           const mdl::diversion::OperationResult& result);
  void OnDiversionMappingsChanged(const mdl::diversion::DiversionMappings& mappings);
  void AddOrUpdateListItem(const mdl::diversion::DiversionMapping& mapping);
  void SetListState(int state);
  void ResetEditArea();
  void ShowNoItemSelected();
  void CloseForm() override;
  void ShowForm();
  void ShowMappingForEdit(const mdl::diversion::DiversionMapping& mapping);
  bool HasMappingForActivity(const std::wstring& activityId) const;
  mdl::diversion::DiversionMapping GetMappingFromControls() const;
  bool IsUnchanged() const override;
  bool ValidateInput();
  void SaveEditedMapping();
  wxString SaveChangesQuestion() const override;
  void ShowInfo(const wxString& text);
  void HideInfo();
  void Relayout();

  void OnActivate(wxActivateEvent& event);
  void OnSaveButton(wxCommandEvent& event);
  void OnAddButton(wxCommandEvent& event);
  void OnDeleteButton(wxCommandEvent& event);
  void OnActivityChoice(wxCommandEvent& event);
  void OnApplyChanges() override;
  void OnDeleteConfirmationYes();

  ServerDialogServices services_;
  mdl::diversion::IDiversionMappingManager* manager_;
  ClosedSignal closed_;
  mdl::diversion::IDiversionMappingManager::StatusSignal::Connection queryConnection_;
  mdl::diversion::IDiversionMappingManager::StatusSignal::Connection setConnection_;
  mdl::diversion::IDiversionMappingManager::MappingsSignal::Connection mappingsConnection_;
  std::optional<mdl::diversion::DiversionMapping> editedMapping_;
  std::optional<mdl::diversion::DiversionMapping> mappingToDelete_;
  std::optional<PendingWrite> pendingWrite_;

  std::unique_ptr<ServerInfoBar> info_;
  std::unique_ptr<ServerListPanels> panels_;
  CallDiversionListWindow* list_ = nullptr;
  wxBitmapButtonEx* addButton_ = nullptr;
  wxBitmapButtonEx* deleteButton_ = nullptr;
  wxStaticText* titleText_ = nullptr;
  wxPanel* noItemPanel_ = nullptr;
  wxPanel* formPanel_ = nullptr;
  wxChoice* activityChoice_ = nullptr;
  wxTextCtrl* numberField_ = nullptr;
  wxButton* saveButton_ = nullptr;

  boost::signals2::scoped_connection deleteYesConnection_;
  std::unique_ptr<FetchSchedule> fetch_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
