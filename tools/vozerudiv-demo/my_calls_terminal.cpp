/*
 * Shows the user's calls on other devices and carries out typed commands until quit, an
 * interruption or the end of the input. Commands mostly just send requests; signal handlers
 * connected beforehand print the answers as they arrive. The handlers and the command loop share
 * the local variables of MyCallsOnTerminal by reference. Signals fill and empty the list of shown
 * calls, which "calls" and "pickup" read, while calls placed through the server stay in their own
 * list until "hangup" moves them on.
 */
#include "my_calls_terminal.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/callrouting/icall_routing_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/contact/contact.h"
#include "engine/diversion/idiversion_manager.h"
#include "engine/mycalls/my_calls_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/account/iuser_ticket_manager.h"
#include "main_loop.h"
#include "resip/name_addr.h"
#include "terminal_input.h"

namespace demo {

namespace {

using Call = mdl::IRemoteCallChannel::Ptr;
using RoutingStatus = mdl::callrouting::RequestStatus;

std::string Party(const Call& call, bool from) {
  mdl::RemoteId id;
  // A question mark stands in when the call has no identity for the side asked for.
  if (!(from ? call->GetFromIdentity(id) : call->GetToIdentity(id))) return "?";
  return brisol::WideToUtf8(id.GetNumberOrAddress());
}

// "a84b4c76e66710 4711@127.0.0.1 -> alice@127.0.0.1: Connected, can be picked up".
std::string Describe(const Call& call) {
  std::string line = brisol::WideToUtf8(call->GetCallId()) + " " + Party(call, true) + " -> " + Party(call, false) +
                     ": " + brisol::WideToUtf8(call->GetStateText());
  // A call on this client returns early, so no pickup is offered for it.
  if (call->IsLocalCall()) return line + ", on this client";
  if (call->CanPickUp()) line += call->IsPickupEarlyOnly() ? ", can be picked up while it rings" : ", can be picked up";
  return line;
}

// "server call 55 to 4711: Connected".
std::string DescribePlaced(const mdl::IHttpCallChannel& call) {
  std::wstring state = call.GetStateText();
  // The words below are used only when the channel has no text of its own. A channel in Trying
  // without text reads "trying"; a state not listed here leaves the end of the line empty.
  if (state.empty()) {
    switch (call.GetCallState()) {
      case mdl::IHttpCallChannel::Idle: state = L"asked for"; break;
      case mdl::IHttpCallChannel::Trying: state = L"trying"; break;
      case mdl::IHttpCallChannel::Failed: state = L"refused by the server"; break;
      case mdl::IHttpCallChannel::Terminated: state = L"ended"; break;
      default: break;
    }
  }
  const std::wstring id = call.GetInitialCallId();
  return "server call " + (id.empty() ? std::string("(no id yet)") : brisol::WideToUtf8(id)) + " to " +
         brisol::WideToUtf8(call.GetDestination()) + ": " + brisol::WideToUtf8(state);
}

std::string Line(const mdl::callrouting::IOutboundCallRoutingEntry& line) {
  if (line.IsAnonymous()) return "anonymous";
  return brisol::WideToUtf8(line.GetName()) + " " + brisol::WideToUtf8(line.GetNumber());
}

}  // namespace

bool MyCallsOnTerminal(mdl::IUserAccount& account, const bool& interrupted) {
  mdl::IMyCallsManager* calls = account.GetMyCallsManager();
  if (!calls) {
    std::cout << "this account shows no calls of other devices" << std::endl;
    return false;
  }
  std::vector<Call> shown;
  std::vector<mdl::IRemoteCallChannel::NotifySignal::Connection> updates;
  const auto follow = [&](const Call& call) {
    shown.push_back(call);
    std::cout << Describe(call) << std::endl;
    // The handler is stored in the call's own signal, so a strong pointer in it would keep the
    // call alive through itself. With a weak one, an update after the call is gone prints nothing.
    const boost::weak_ptr<mdl::IRemoteCallChannel> weak = call;
    updates.push_back(call->ConnectOnUpdated([weak] {
      if (const Call live = weak.lock()) std::cout << Describe(live) << std::endl;
    }));
  };
  // Calls that exist already are followed here; the signal connected next brings in the later ones
  // through the same function.
  for (const Call& call : mdl::IMyCallsManager::RemoteCalls(calls->GetRemoteCalls())) follow(call);
  const auto created = calls->ConnectRemoteCallCreated(follow);
  const auto ended = calls->ConnectRemoteCallTerminated([&](Call call) {
    std::cout << brisol::WideToUtf8(call->GetCallId()) << " ended" << std::endl;
    // Removes the call by pointer, so that "calls" and "pickup" no longer find it.
    std::erase(shown, call);
  });

  // The outbound lines, as the server keeps them.
  mdl::callrouting::ICallRoutingManager* routing = account.GetCallRoutingManager();
  const mdl::ISettingsManager* settings = account.GetSettingsManager();
  const boost::shared_ptr<mdl::IRemoteSettings> remote = account.GetRemoteSettings();
  mdl::IUserTicketManager* tickets = account.GetUserTicketManager();
  // These four values are read once and used for each request of the session. Any source the
  // account lacks gives an empty string.
  const std::wstring server = settings ? settings->GetString(L"/server/address", L"") : L"";
  const std::wstring domain = remote ? remote->GetDomain(L"") : L"";
  const std::wstring user = remote ? remote->GetUserId(L"") : L"";
  const std::wstring ticket = tickets ? tickets->GetTicket(mdl::TicketCalls) : L"";
  // Destroying these scoped connections on return disconnects the handlers, which refer to local
  // variables of this function.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> routingConnections;
  if (routing) {
    const auto report = [](const char* what) {
      return [what](RoutingStatus status, const mdl::callrouting::OperationResult& result) {
        // Other stages of a request are passed over; only a completed one has a result to judge.
        if (status != RoutingStatus::Completed) return;
        if (result.httpResponseCode != 200) {
          // The server's own error code goes before the HTTP one: with errorCode 0 and response
          // 404 the line ends in 404.
          std::cout << what << " failed: " << (result.errorCode ? result.errorCode : result.httpResponseCode)
                    << std::endl;
        }
      };
    };
    // Each answer is printed as the server gave it, whether or not it
    // changed what the account knew.
    routingConnections.emplace_back(routing->ConnectOnQueryCallRoutingStatusChanged(
        [&, routing, report](RoutingStatus status, const mdl::callrouting::OperationResult& result) {
          report("lines")(status, result);
          // A failure has been printed by report just above, so this only keeps the list from
          // being printed for an unfinished or failed request.
          if (status != RoutingStatus::Completed || result.httpResponseCode != 200) return;
          // Numbered from 1, because the "line" command takes the same numbers.
          int n = 1;
          for (const auto& line : routing->GetCallRoutingTargets()) std::cout << "line " << n++ << ": " << Line(*line) << std::endl;
        }));
    routingConnections.emplace_back(routing->ConnectOnGetCallRoutingStatusChanged(
        [&, routing, report](RoutingStatus status, const mdl::callrouting::OperationResult& result) {
          report("line in use")(status, result);
          if (status != RoutingStatus::Completed || result.httpResponseCode != 200) return;
          if (const auto line = routing->GetCurrentCallRouting()) std::cout << "line in use: " << Line(*line) << std::endl;
        }));
    routingConnections.emplace_back(routing->ConnectOnSetCallRoutingStatusChanged(
        [&, routing, report](RoutingStatus status, const mdl::callrouting::OperationResult& result) {
          report("line")(status, result);
          if (status == RoutingStatus::Completed && result.httpResponseCode == 200) {
            // The answer to a change is not printed as the new line. The line in use is asked for
            // again, and the handler of that request prints what the server then holds.
            routing->GetCallRouting(server, domain, user, ticket);
          }
        }));
  }
  // Where the server diverts the user's calls.
  mdl::diversion::IDiversionManager* diversion = account.GetDiversionManager();
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> diversionConnections;
  if (diversion) {
    // Each answer says the number then in force.
    const auto report = [diversion](const char* what) {
      // The returned handler holds copies of what and diversion, so it stays valid after report
      // has gone out of scope. One handler form serves both signals, for asking and for setting;
      // they differ only in the word before "failed".
      return [what, diversion](mdl::diversion::RequestStatus status, const mdl::diversion::OperationResult& result) {
        if (status != mdl::diversion::RequestStatus::Completed) return;
        if (result.httpResponseCode != 200) {
          std::cout << what << " failed: " << (result.errorCode ? result.errorCode : result.httpResponseCode)
                    << std::endl;
          return;
        }
        const std::wstring number = diversion->GetDiversionNumber();
        std::cout << (number.empty() ? std::string("calls are not diverted")
                                     : "calls divert to " + brisol::WideToUtf8(number))
                  << std::endl;
      };
    };
    diversionConnections.emplace_back(diversion->ConnectOnRequestStatusChanged(report("diversion")));
    diversionConnections.emplace_back(diversion->ConnectOnSetDiversionRequestStatusChanged(report("divert")));
  }
  // Calls the server places from one of the user's devices.
  auto* placing = dynamic_cast<mdl::MyCallsManager*>(calls);
  std::vector<mdl::IHttpCallChannel::Ptr> placed;
  std::vector<mdl::IHttpCallChannel::Ptr> ending;
  std::vector<mdl::ILocalCallChannel::ChannelSignal::Connection> placedConnections;
  const auto place = [&](const std::string& number, const std::string& device) {
    const resip::NameAddr address(resip::Data("sip:" + number + "@" + brisol::WideToUtf8(domain)));
    const auto contact = std::make_shared<mdl::Contact>(mdl::RemoteId(address, false));
    // Without a device named, the call is placed from "desktop".
    const mdl::IHttpCallChannel::Ptr call = placing->CreateHttpChannel(
        brisol::Utf8ToWide(number), contact, brisol::Utf8ToWide(device.empty() ? "desktop" : device), L"");
    if (!call) return;
    placed.push_back(call);
    const boost::weak_ptr<mdl::IHttpCallChannel> weak = call;
    // Connected before InitOutgoing, so that a state change during the start is printed too.
    placedConnections.push_back(call->ConnectOnStateChanged([weak](mdl::ILocalCallChannel::Ptr) {
      if (const auto live = weak.lock()) std::cout << DescribePlaced(*live) << std::endl;
    }));
    call->InitOutgoing();
    std::cout << DescribePlaced(*call) << std::endl;
  };
  std::cout << "commands: calls, pickup, place <number> [device], hangup, lines, line <n>, diversion, "
               "divert <number>|off, quit"
            << std::endl;

  TerminalInput input;
  bool quit = false;
  // The commands run inside the condition that RunUntil tests, so they are carried out on the
  // thread that runs the loop. The furthest possible time point means there is no deadline.
  RunUntil(
      [&] {
        // Takes all waiting lines and leaves an empty list behind, so each line is handled once,
        // and lines added meanwhile wait for the next pass.
        for (const std::string& text : std::exchange(input.lines, {})) {
          std::istringstream words(text);
          std::string command, argument;
          // A word that is missing leaves its string empty: "divert 4711" gives both words,
          // "divert" alone an empty argument. Such a command matches no branch that needs an
          // argument and ends as unknown.
          words >> command >> argument;
          if (command.empty()) continue;
          if (command == "quit") {
            // Only sets the flag; further lines taken in the same pass are still carried out.
            quit = true;
          } else if (command == "calls") {
            if (shown.empty()) std::cout << "no calls" << std::endl;
            for (const Call& call : shown) std::cout << Describe(call) << std::endl;
          } else if (command == "pickup") {
            Call target;
            for (const Call& call : shown) {
              // Without a break the last match wins, so of several calls that can be picked up the
              // one shown most recently is chosen.
              if (call->CanPickUp() && !call->IsLocalCall()) target = call;
            }
            if (!target) {
              std::cout << "no call can be picked up" << std::endl;
            } else {
              std::cout << "picking up " << brisol::WideToUtf8(target->GetCallId()) << std::endl;
              target->PickUp();
            }
          } else if ((command == "place" || command == "hangup") && !placing) {
            std::cout << "this account places no calls through the server" << std::endl;
          } else if (command == "place" && !argument.empty()) {
            std::string device;
            words >> device;
            place(argument, device);
          } else if (command == "hangup") {
            if (placed.empty()) {
              std::cout << "no server call to hang up" << std::endl;
            } else {
              // Kept until it has gone: its end may come after its dialog's,
              // which took it out of the manager's list.
              ending.push_back(placed.back());
              placed.pop_back();
              // Each "hangup" ends the most recently placed call still in the list, so repeating
              // it works back through the earlier ones.
              ending.back()->HangupClick();
            }
          } else if ((command == "diversion" || command == "divert") && !diversion) {
            std::cout << "this account has no diversion" << std::endl;
          } else if (command == "diversion") {
            diversion->QueryDiversion(server, domain, user, ticket);
          } else if (command == "divert" && !argument.empty()) {
            diversion->SetDiversion(server, domain, user, ticket,
                                    argument == "off" ? std::wstring() : brisol::Utf8ToWide(argument), false);
          } else if ((command == "lines" || command == "line") && !routing) {
            std::cout << "this account has no outbound lines" << std::endl;
          } else if (command == "lines") {
            // The list and the line in use are two requests, each answered through its own
            // handler.
            routing->QueryCallRouting(server, domain, user, ticket);
            routing->GetCallRouting(server, domain, user, ticket);
          } else if (command == "line" && !argument.empty()) {
            const auto& lines = routing->GetCallRoutingTargets();
            const std::size_t n = std::strtoul(argument.c_str(), nullptr, 10);
            if (n < 1 || n > lines.size()) {
              std::cout << "no line " << argument << " (\"lines\" lists them)" << std::endl;
            } else {
              routing->SetCallRouting(server, domain, user, ticket, lines[n - 1]);
            }
          } else {
            std::cout << "unknown command: " << text << std::endl;
          }
        }
        // Tested after the waiting lines have been handled, so commands that came before the end
        // of the input are still carried out.
        return quit || interrupted || input.ended;
      },
      std::chrono::steady_clock::time_point::max());
  return true;
}

}  // namespace demo
