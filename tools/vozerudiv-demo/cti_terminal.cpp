/*
 * Drives the user's desk phone from typed commands and prints what the server reports about its
 * calls. The device list is fetched first, because calls are placed with the id of a desk phone
 * found there. Call events then keep `current` pointing at the call last created or updated, and
 * most commands act on it. Commands are read inside the RunUntil condition, so typed lines and
 * call events take turns on one loop, and refused requests are printed separately by Refusals.
 */
#include "cti_terminal.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "main_loop.h"
#include "sip_manager/bodies/cti_call_info.h"
#include "terminal_input.h"

namespace demo {

namespace {

using mdl::callcontrol::OperationResult;
using mdl::callcontrol::RequestStatus;
using Channel = mdl::ICTICallManager::ChannelPtr;


// "c1001 tone@127.0.0.1: Connected, 0:12 (hold, transfer, dtmf)".
std::string Describe(const Channel& call) {
  std::string line = brisol::WideToUtf8(call->GetCTICallId()) + " " + brisol::WideToUtf8(call->GetContact()->GetNumberOrAddress()) + ": ";
  const std::wstring state = call->GetStateText();
  // A call without a state text yet shows dots in its place.
  line += state.empty() ? "..." : brisol::WideToUtf8(state);
  if (call->GetCTICallInfo().IsActiveOrHeld()) {
    const long seconds = call->GetDuration().total_seconds();
    std::ostringstream clock;
    // Seconds below ten get a leading zero: 65 seconds become 1:05, and 12 become 0:12.
    clock << seconds / 60 << ":" << (seconds % 60 < 10 ? "0" : "") << seconds % 60;
    line += ", " + clock.str();
  }
  std::vector<std::string> allowed;
  if (call->CanAnswer() && call->IsRinging()) allowed.push_back("answer");
  // CanHold answers with an operation result, not a bool; only OperationPending is taken as
  // permission.
  if (call->CanHold() == mdl::ICallControl::OperationPending) allowed.push_back("hold");
  if (call->CanResume()) allowed.push_back("resume");
  if (call->CanTransfer()) allowed.push_back("transfer");
  if (call->CanSendDtmf()) allowed.push_back("dtmf");
  std::string list;
  for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
  // Hanging up is offered whatever the state, so the brackets are never empty: "(hangup)" alone,
  // or "(hold, dtmf, hangup)".
  return line + " (" + (list.empty() ? "hangup" : list + ", hangup") + ")";
}

// Tells what the server answered a request that did not go through.
class Refusals {
 public:
  // One handler maker serves all the request kinds. The inner lambda copies the `what` pointer,
  // which stays valid because each label is a string literal.
  Refusals(mdl::callcontrol::ICTICallControlManager& control) {
    const auto watch = [this](const char* what) {
      return [what](RequestStatus status, const OperationResult& result) {
        // Only a completed request with a code other than 200 is printed; all other status changes
        // pass silently.
        if (status != RequestStatus::Completed || result.httpCode == 200) return;
        std::cout << what << " refused: " << result.httpCode
                  << (result.description.empty() ? "" : " " + brisol::WideToUtf8(result.description)) << std::endl;
      };
    };
    connections_.push_back(control.ConnectOnMakeCallStatusChanged(watch("call")));
    connections_.push_back(control.ConnectOnAnswerCallStatusChanged(watch("answer")));
    connections_.push_back(control.ConnectOnHoldCallStatusChanged(watch("hold")));
    connections_.push_back(control.ConnectOnResumeCallStatusChanged(watch("resume")));
    connections_.push_back(control.ConnectOnTransferCallStatusChanged(watch("transfer")));
    connections_.push_back(control.ConnectOnHangupCallStatusChanged(watch("hangup")));
    connections_.push_back(control.ConnectOnSendDTMFStatusChanged(watch("dtmf")));
  }

 private:
  std::vector<mdl::callcontrol::ICallControlManager::StatusSignal::Connection> connections_;
};

// A target typed as a number or a SIP address.
mdl::RemoteId Target(const std::string& typed) {
  const std::wstring text = brisol::Utf8ToWide(typed);
  // The prefix is matched at the start only and in lower case: "sip:bob@host" passes "bob@host" as
  // the second argument, while text without the prefix goes whole as the first.
  if (text.rfind(L"sip:", 0) == 0) return mdl::RemoteId(L"", text.substr(4), L"", L"", false);
  return mdl::RemoteId(text, L"", L"", L"", false);
}

}  // namespace

bool CtiOnTerminal(mdl::IUserAccount& account, const bool& interrupted) {
  mdl::ICTICallManager* calls = account.GetCTICallManager();
  mdl::callcontrol::ICTICallControlManager* control = account.GetCTICallControlManager();
  mdl::ICTIDeviceInfoManager* devices = account.GetCTIDeviceInfoManager();
  if (!calls || !control || !devices) {
    std::cout << "this account has no server call control" << std::endl;
    return false;
  }
  control->SetSelectedDevice(mdl::callcontrol::kDeviceDeskphone);
  bool listed = false;
  std::wstring desk;
  // Connected before the fetch starts, so an early result is not missed. The handler ignores the
  // bool: a failed fetch ends the wait too, and the list below decides what happens.
  const auto fetched = devices->ConnectOnDeviceInfoFetchStatus([&](bool) { listed = true; });
  devices->FetchDeviceInfoList();
  RunUntil([&] { return listed || interrupted; }, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  for (const auto& device : devices->GetCTIDeviceInfoList()) {
    std::cout << "device " << brisol::WideToUtf8(device->deviceId) << ": " << brisol::WideToUtf8(device->deviceName) << " ("
              << brisol::WideToUtf8(device->deviceType) << ")" << std::endl;
    // The first desk phone listed is the one used; later ones are only printed.
    if (desk.empty() && device->deviceType == mdl::callcontrol::kDeviceDeskphone) desk = device->deviceId;
  }
  if (desk.empty()) {
    std::cout << "no desk phone is listed for this user" << std::endl;
    return false;
  }

  // Follows events, not the user's choice: an update to an older call makes that one the target of
  // the next command.
  Channel current;
  const auto follow = [&](const char* what) {
    // `what` is captured by value because it is a parameter of `follow`, gone by the time the
    // handler runs.
    return [&, what](Channel call) {
      if (!call || call->GetCTICallId() == L"-1") return;
      current = call;
      std::cout << what << Describe(call) << std::endl;
    };
  };
  std::vector<boost::signals2::scoped_connection> connections;
  connections.emplace_back(calls->ConnectOnCTICallCreated(follow("")));
  connections.emplace_back(calls->ConnectOnCTICallUpdated(follow("")));
  connections.emplace_back(calls->ConnectOnCTICallTerminated([&](Channel call) {
    if (!call || call->GetCTICallId() == L"-1") return;
    std::cout << brisol::WideToUtf8(call->GetCTICallId()) << " ended" << std::endl;
    // The end of another call leaves `current` alone. Once cleared, it stays empty until the next
    // created or updated event, even if other calls remain.
    if (call == current) current.reset();
  }));
  Refusals refusals(*control);
  std::cout << "desk phone " << brisol::WideToUtf8(desk) << "; commands: call <number|sip:address>, answer, hold, resume, "
            << "transfer <number|sip:address>, dtmf <digits>, hangup, calls, devices, quit" << std::endl;

  std::string digits;
  // Kept apart from `current`, so the remaining digits go to the call they were typed for even
  // when another call becomes current.
  Channel dtmfCall;
  mdl::ICTICallChannel::DtmfStatusSignal::Connection dtmfConnection;
  // Sends one digit and returns once it is accepted; the status handler calls again for the next.
  // The loop goes round only for characters that could not be sent. For "1#5" the tones are 1, 11
  // and 5.
  const std::function<void()> SendNextDigit = [&] {
    while (!digits.empty() && dtmfCall) {
      const char digit = digits.front();
      digits.erase(0, 1);
      const int tone = digit == '*' ? 10 : digit == '#' ? 11 : digit - '0';
      if (tone >= 0 && tone <= 11 && dtmfCall->SendDtmf(tone)) return;
      std::cout << "not sent: " << digit << std::endl;
    }
  };

  TerminalInput input;
  bool quit = false;
  RunUntil(
      [&] {
        for (const std::string& line : std::exchange(input.lines, {})) {
          std::istringstream words(line);
          std::string command, argument;
          // Only the first two words count: "call 123 456" calls 123.
          words >> command >> argument;
          if (command.empty()) continue;
          if (command == "quit") {
            quit = true;
          } else if (command == "call" && !argument.empty()) {
            const mdl::RemoteId target = Target(argument);
            mdl::Contact contact(target);
            if (const Channel placed =
                    calls->CreateCTICallChannel(target.GetAddress(), contact, mdl::callcontrol::kDeviceDeskphone,
                                                false, false)) {
              // `current` is not set here; the new call becomes current through the created or
              // updated event.
              placed->MakeCall(desk);
              std::cout << "calling " << argument << " from the desk phone" << std::endl;
            }
          } else if (command == "calls") {
            for (const Channel& call : calls->GetCTICalls()) std::cout << Describe(call) << std::endl;
          } else if (command == "devices") {
            for (const auto& device : devices->GetCTIDeviceInfoList()) {
              std::cout << brisol::WideToUtf8(device->deviceId) << ": " << brisol::WideToUtf8(device->deviceName) << std::endl;
            }
          } else if (!current) {
            std::cout << "no call" << std::endl;
          } else if (command == "answer") {
            current->AnswerClickWithText(desk);
          } else if (command == "hold") {
            current->HoldClick();
          } else if (command == "resume") {
            current->UnholdClick();
          } else if (command == "hangup") {
            current->HangupClick();
          } else if (command == "dtmf" && !argument.empty()) {
            // One digit at a time: a request replaces one of its kind still unanswered.
            digits = argument;
            dtmfCall = current;
            // Assigning the connection replaces the earlier handler, so a single handler moves the
            // queue on.
            dtmfConnection = current->ConnectOnSendDtmfStatus([&](bool ok, int code, const std::wstring& words) {
              if (!ok) std::cout << "digit refused: " << code << " " << brisol::WideToUtf8(words) << std::endl;
              // Goes on after a refused digit as well; one refusal does not drop the rest.
              SendNextDigit();
            });
            SendNextDigit();
          } else if (command == "transfer" && !argument.empty()) {
            // The server takes a number, or an address in its place.
            if (current->TransferTo(mdl::RemoteId(brisol::Utf8ToWide(argument), L"", L"", L"", false), false, false,
                                    false, false, false) != mdl::ICallControl::OperationPending) {
              std::cout << "the call cannot be transferred now" << std::endl;
            }
          } else {
            std::cout << "unknown command: " << line << std::endl;
          }
        }
        // Checked after the typed lines are handled, so commands entered just before the end of
        // the input are still carried out.
        return quit || interrupted || input.ended;
      },
      std::chrono::steady_clock::time_point::max());
  return true;
}

}  // namespace demo
