#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/menu.h>

#include "engine/cti/icti_device_info_manager.h"
#include "ui/call_device/call_control_status.h"
#include "ui/call_device/call_device_look.h"

namespace mdl {
class ICallManager;
class IRemoteSettings;
class ISettingsManager;
namespace callcontrol {
class ICallControlManager;
}
}  // namespace mdl

namespace gui {

// What the menu reads and sets. The settings and the configuration are
// needed; a manager that does not exist is null and leaves its part out.
struct CallControlMenuContext {
  mdl::ISettingsManager* settings = nullptr;
  boost::shared_ptr<const mdl::IRemoteSettings> remote;
  mdl::ICallManager* callManager = nullptr;
  mdl::callcontrol::ICallControlManager* callControl = nullptr;
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
};

// The pop-up with which the user picks the device that makes and answers
// calls: the answer places of the configuration and the devices registered
// for call control, or, with CTI version 5, the user's CTI devices. Each entry
// gets the next free id and the menu keeps what that id stands for, so a
// choice is always read back as the entry the user saw. Built once, it
// handles at most one choice and is then deleted by its owner. GUI thread.
class CallControlStatusMenu : public wxMenu {
 public:
  using Status = CallControlStatus::CallControlStatusID;
  static constexpr int kHeaderId = 1101;
  static constexpr int kFirstEntryId = 1102;

  explicit CallControlStatusMenu(CallControlMenuContext context);

  void UpdateMenu();
  // The user's CTI devices, whatever the configuration's generation of call
  // control: the choice of the audio panel's device button.
  void UpdateMenuForDevices();
  boost::signals2::connection ConnectOnCallControlStatusSelected(const std::function<void(Status)>& slot) {
    return callControlStatusSelected_.connect(slot);
  }
  boost::signals2::connection ConnectOnCTIv5CallControlStatusSelected(
      const std::function<void(Status, mdl::CTIDeviceInfo)>& slot) {
    return ctiV5CallControlStatusSelected_.connect(slot);
  }

  // What an entry stands for.
  struct Entry {
    enum class Source { AnswerPlace, RegisteredDevice, CtiDevice } source;
    size_t index;
    Status type;
    std::wstring key;  // the place's type text or the device id
  };
  const std::vector<std::pair<int, Entry>>& GetEntries() const { return entries_; }
  // The registered-device kind chosen last in this process (-1: none).
  static int LastRegisteredDeviceType();

 private:
  bool IsCtiv5() const;
  void AddHeaderItem();
  void BuildCTIMenu();
  void BuildCTIv5Menu();
  wxMenuItem* AddEntry(const std::wstring& label, const std::wstring& help, const std::wstring& picture, Entry entry);
  void OnMenuSelected(wxCommandEvent& event);
  void OnCTICallControlStatusSelected(const Entry& entry);
  void OnCTIv5CallControlStatusSelected(const Entry& entry);

  CallControlMenuContext context_;
  bool devicesOnly_ = false;
  std::vector<std::pair<int, Entry>> entries_;
  boost::signals2::signal<void(Status)> callControlStatusSelected_;
  boost::signals2::signal<void(Status, mdl::CTIDeviceInfo)> ctiV5CallControlStatusSelected_;
};

// The picture of an entry: classic types by their table, CTI version 5
// devices by type and sub type; false for a type the mode does not list.
bool GetCTIItemIcon(CallControlStatus::CallControlStatusID type, std::wstring& picture);
bool GetCTIv5ItemIcon(CallControlStatus::CallControlStatusID type, const mdl::CTIDeviceInfo& device,
                      const std::wstring& thisDeviceId, std::wstring& picture);



}  // namespace gui
