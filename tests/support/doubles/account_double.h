#pragma once
// A user account for windows' tests: signed in or not as the test says, its
// last event, its configuration and its event signal.

#include <boost/make_shared.hpp>

#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/test/fake_account.h"

namespace doubles {

struct TicketsDouble : mdl::IUserTicketManager {
  // `calls` for the calls API when set; none at all while `withheld`.
  std::wstring GetTicket(std::int32_t type) override {
    if (withheld) return L"";
    return type == mdl::TicketCalls && !calls.empty() ? calls : L"TICKET" + std::to_wstring(type);
  }
  TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& slot) override {
    return fetched.Connect(slot);
  }
  bool IsFetching() const override { return false; }
  void FetchTickets() override {}
  void SetAccountInfo(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void ForceStop() override {}
  TicketsFetchedSignal fetched;
  std::wstring calls;
  bool withheld = false;
};

struct AccountDouble : httptest::FakeAccount {
  AccountDouble(mdl::ISettingsManager& settings) : httptest::FakeAccount(engine, settings) {}

  EventSignal::Connection ConnectOnEvent(const EventSignal::Slot& slot) override { return events.Connect(slot); }
  bool IsSignedIn() override { return signedIn; }
  mdl::UserAccountEventPtr GetLastEvent() override { return lastEvent; }
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  UntoldCallEndsSignal::Connection ConnectOnUntoldCallEnds(const UntoldCallEndsSignal::Slot& slot) override {
    return untoldCallEnds.Connect(slot);
  }
  std::size_t GetUntoldCallEnds() override { return untoldCount; }
  // As the account tells calls ended here whose far end was not told.
  void TellUntoldCallEnds(std::size_t count) {
    untoldCount = count;
    untoldCallEnds(count);
  }

  // Fires the event as the account's machine does.
  void Fire(mdl::UserAccountEvent::Kind kind) {
    signedIn = kind == mdl::UserAccountEvent::SignedIn;
    lastEvent = boost::make_shared<mdl::UserAccountEvent>(kind);
    events(lastEvent);
  }

  httptest::FakeEngine engine{nullptr};
  EventSignal events;
  UntoldCallEndsSignal untoldCallEnds;
  std::size_t untoldCount = 0;
  bool signedIn = false;
  mdl::UserAccountEventPtr lastEvent;
  TicketsDouble tickets;
};

}  // namespace doubles
