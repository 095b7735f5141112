/*
 * Stands in for an ad-hoc conference on three separate paths: plain fields that the queries read,
 * an ordered log that the action calls append to, and signals that the test raises. No action
 * changes the state, so after Hold the conference still reports itself connected until the test
 * calls Move. Move and SetParticipants store the new values before they raise their signal, so a
 * slot that queries the double sees the new situation.
 */
#pragma once
// An ad-hoc conference without a conference server: a test sets what its
// questions answer and raises its signals; the actions it is asked for are
// written to `actions` ("Hold", "Resume", "Disconnect:0", "Disconnect:1",
// "AddParticipant:<call id>", "StartRecord:0", "StartRecord:1").

#include <functional>
#include <string>
#include <vector>

#include "engine/call/iadhoc_conf_channel.h"

namespace doubles {

struct AdHocConfDouble : mdl::adhocconf::IAdHocConfChannel {
  using Participants = mdl::adhocconf::AdHocConfParticipants;

  mdl::ILocalCallChannel::State GetState() const override { return state; }
  std::wstring GetStateText() const override { return stateText; }
  std::wstring GetIdentity() const override { return L"sip:conf-1@conference.example.org"; }
  ConfSignal::Connection ConnectOnConfCallCreated(const ConfSignal::Slot& slot) override {
    return created.Connect(slot);
  }
  ConfSignal::Connection ConnectOnConfCallTerminated(const ConfSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  std::size_t GetParticipantCount() const override { return participants.size(); }
  Participants GetParticipants() const override { return participants; }
  bool HasCallChannel() const override { return hasCall; }
  // Needs the call as well as the state: with `hasCall` cleared this is false even in
  // StateConnected, while CanHold looks at the state alone.
  bool IsTalking() const override { return hasCall && state == mdl::ILocalCallChannel::StateConnected; }
  bool CanHold() const override { return state == mdl::ILocalCallChannel::StateConnected; }
  void Hold() override { actions.push_back(L"Hold"); }
  bool CanResume() const override { return state == mdl::ILocalCallChannel::StateOnHold; }
  void Resume() override { actions.push_back(L"Resume"); }
  void Disconnect(bool keepOthers) override {
    actions.push_back(keepOthers ? L"Disconnect:1" : L"Disconnect:0");
    // Runs after the action is logged, so a throw from here still leaves "Disconnect:1" in
    // `actions`. The test for an empty function matters, as calling one throws
    // std::bad_function_call.
    if (keepOthers && disconnectFailure) disconnectFailure();
  }
  ParticipantsSignal::Connection ConnectOnParticipantsUpdated(const ParticipantsSignal::Slot& slot) override {
    return participantsUpdated.Connect(slot);
  }
  ConfSignal::Connection ConnectOnStateChanged(const ConfSignal::Slot& slot) override {
    return stateChanged.Connect(slot);
  }
  ConfSignal::Connection ConnectOnRecordRequest(const ConfSignal::Slot& slot) override {
    return recordRequest.Connect(slot);
  }
  void AddParticipant(const mdl::ILocalCallChannel::Ptr& call) override {
    // A null call is logged as "AddParticipant:" with nothing after the colon.
    actions.push_back(L"AddParticipant:" + (call ? call->GetId() : std::wstring()));
  }
  bool CanAddParticipant(const mdl::ILocalCallChannel::Ptr&) const override { return canAdd; }
  bool IsAvailable() const override { return true; }
  void StartRecord(bool start) override { actions.push_back(start ? L"StartRecord:1" : L"StartRecord:0"); }
  int GetRecordState() const override { return recordState; }
  std::wstring GetCallIdText() const override { return hasCall ? L"conf-call@host" : L""; }
  // Compares with the same literal that GetCallIdText returns, so change both together. Without a
  // call nothing matches, not even the empty text.
  bool MatchesCallId(const std::wstring& callId) const override { return hasCall && callId == L"conf-call@host"; }

  // Not owned by the pointer: the test owns the double.
  Ptr Self() { return Ptr(this, [](IAdHocConfChannel*) {}); }
  void Move(mdl::ILocalCallChannel::State s, const std::wstring& text) {
    state = s;
    stateText = text;
    stateChanged(Self());
  }
  // Replaces the participants and tells what changed.
  void SetParticipants(const Participants& now) {
    // Both differences are taken against the old set, so they must be complete before the
    // assignment below. Going from {A, B} to {B, C} gives added {C} and removed {A}.
    Participants added, removed;
    for (const auto& p : now) {
      if (!participants.count(p)) added.insert(p);
    }
    for (const auto& p : participants) {
      if (!now.count(p)) removed.insert(p);
    }
    participants = now;
    // Raised even when nothing differs, with both difference sets empty.
    participantsUpdated(Self(), added, removed, now);
  }

  // Until a test sets another state, CanHold, CanResume and IsTalking are all false, although
  // `hasCall` starts true.
  mdl::ILocalCallChannel::State state = mdl::ILocalCallChannel::StateTerminated;
  std::wstring stateText;
  bool hasCall = true;
  bool canAdd = true;
  int recordState = 0;
  Participants participants;
  // Run by Disconnect(true): a test throws from it.
  std::function<void()> disconnectFailure;
  std::vector<std::wstring> actions;
  ConfSignal created;
  ConfSignal terminated;
  ConfSignal stateChanged;
  ConfSignal recordRequest;
  ParticipantsSignal participantsUpdated;
};

}  // namespace doubles
