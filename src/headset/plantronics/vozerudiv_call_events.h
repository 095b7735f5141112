#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/headset/spokes_runtime.h"
#include "rpc_idl/CallStateEvents.h"

namespace plantronics {

class Call;
class Contact;

// Where the call-state handler reaches the headset control: events run
// under the mutex and the manager clears the pointer under it before the
// session closes, so no event reaches a control that is gone.
struct ControlGate {
  std::mutex mutex;
  spokes::IHeadsetControl* control = nullptr;
};

// The number the headset knows an engine call by: the engine's call id,
// which is a decimal number; nothing for any other text.
std::optional<std::int32_t> CallNumber(const std::string& callId);

// Makes the Plantronics headset follow the engine's call states, with one
// call and one contact object per engine call while it lasts. Runs on the
// RPC client's event thread.
class VozerudivCallEvents : public varko::remoting::CallStateEventsNull {
 public:
  explicit VozerudivCallEvents(std::shared_ptr<ControlGate> gate);
  ~VozerudivCallEvents() override;

  // The object of the call, made when needed; throws std::invalid_argument
  // for an id that is not a call number.
  std::shared_ptr<Call> createCall(const std::string& callId);
  std::shared_ptr<Contact> createContact(const std::string& callId);

  // Every event not named here does nothing.
  void onCalling(const std::string& callId) override;
  void onRinging(const std::string& callId) override;
  void onConnected(const std::string& callId) override;
  void onOnHold(const std::string& callId) override;
  void onResuming(const std::string& callId) override;
  void onTransferring(const std::string& callId) override;
  void onTerminated(const std::string& callId) override;
  void onSystemMicMuteChanged(bool muted) override;

 private:
  // Runs `act` with the headset control under the gate; an id that is not a
  // call number is logged and the event dropped.
  template <typename Act>
  void WithControl(const std::string& callId, Act&& act);

  std::shared_ptr<ControlGate> gate_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Call>> calls_;
  std::map<std::string, std::shared_ptr<Contact>> contacts_;
};

}  // namespace plantronics
