#pragma once

#include <memory>
#include <optional>

#include "dialogs/preferences/preference_services.h"
#include "dialogs/preferences/settings_list.h"
#include "ui/controls/outbar_panel.h"

namespace gui {

class ICheckBox;

// The general page: starting with the session, automatic answering, the
// desktop contact store's integration and extended search, the
// incoming-call pop-up, answering with Enter, the sounds and pop-ups of
// chat messages and of calls on the user's other devices, and the key-binding editor. Reads the settings once, at
// construction; writes nothing itself.
class GeneralSettings : public wxOutbarPanel {
 public:
  GeneralSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~GeneralSettings() override;

  SettingsList GetSettings() const;

  ICheckBox* GetAutoStartCheckBox() const { return autoStart_; }
  // What the autostart entry said at construction; empty when it could not
  // be read.
  std::optional<bool> GetAutoStartAsRead() const { return autoStartAsRead_; }
  // Whether OK should switch autostart: only a change from what was read,
  // so that an entry that could not be read is never switched off unasked.
  bool AutoStartChanged() const;

  // Null without a desktop contact store (and the second without its
  // extended search).
  ICheckBox* GetIntegrationCheckBox() const { return integrate_; }
  ICheckBox* GetExtendedSearchCheckBox() const { return extendedSearch_; }
  // Switches the store's integration when the box changed; false when that
  // failed.
  bool ApplyIntegration();
  // The desktop contact store's name ("Evolution"); empty without one.
  const std::wstring& GetStoreName() const { return store_.name; }

  ICheckBox* GetAutoAnswerCheckBox() const { return autoAnswer_; }
  ICheckBox* GetCompactCheckBox() const { return compact_; }
  ICheckBox* GetAnswerWithEnterCheckBox() const { return answerWithEnter_; }
  ICheckBox* GetChatSoundCheckBox() const { return chatSound_; }
  ICheckBox* GetChatSoundInCallCheckBox() const { return chatSoundInCall_; }
  ICheckBox* GetChatVisualCheckBox() const { return chatVisual_; }
  ICheckBox* GetRemoteCallsSoundCheckBox() const { return remoteSound_; }
  ICheckBox* GetRemoteCallsSoundInCallCheckBox() const { return remoteSoundInCall_; }
  wxWindow* GetKeyboardButton() const { return keyButton_; }

 private:
  void OnAutoAnswerClicked(wxCommandEvent& event);
  void OnChatMessagesSound(wxCommandEvent& event);
  void OnRemoteCallsSound(wxCommandEvent& event);
  void OnKeyButton(wxCommandEvent& event);
  void OnIntegrateClicked(wxCommandEvent& event);

  PreferenceServices services_;
  ICheckBox* autoStart_ = nullptr;
  ICheckBox* chatSound_ = nullptr;
  ICheckBox* chatSoundInCall_ = nullptr;
  ICheckBox* chatVisual_ = nullptr;
  ICheckBox* remoteSound_ = nullptr;
  ICheckBox* remoteSoundInCall_ = nullptr;
  ICheckBox* remoteVisual_ = nullptr;
  ICheckBox* autoAnswer_ = nullptr;
  ICheckBox* popup_ = nullptr;
  ICheckBox* compact_ = nullptr;
  ICheckBox* answerWithEnter_ = nullptr;
  wxWindow* keyButton_ = nullptr;
  std::optional<bool> autoStartAsRead_;
  ContactStoreSwitch store_;
  ICheckBox* integrate_ = nullptr;
  ICheckBox* extendedSearch_ = nullptr;
};

}  // namespace gui
