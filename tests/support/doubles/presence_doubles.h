/*
 * Separates what the presence is from what was asked for: the test fills the fields that the
 * getters read, while requests are recorded and raise no signal. To let a change arrive, the test
 * sets the fields first and then raises the signal, so that a slot reads the new values. The
 * shortcut manager works the same way for its list: a request connects the slot to `done` and
 * waits for the test to raise it.
 */
#pragma once
// Test doubles of the personal presence and shortcut managers.

#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/presence/ishortcut_manager.h"

namespace doubles {

struct PersonalPresenceDouble : mdl::presence::IPersonalPresenceManager {
  void SetActivity(const std::wstring& id, mdl::presence::Availability availability, bool untilNextWorkingDay,
                   const boost::posix_time::ptime& end, bool forcePremappedDiversion) override {
    // The values are in the order of the fields of ActivitySet, and the two have to be changed
    // together. `activity` and `availability` are not changed, so the getters go on giving the old
    // presence.
    activitiesSet.push_back({id, availability, untilNextWorkingDay, end, forcePremappedDiversion});
  }
  void SetActivityWithExpiration(const std::wstring&, const std::wstring&) override {}
  void SetActivityUntilNextWorkingDay(const std::wstring&, bool) override {}
  void SetRole(const std::wstring& roleId) override {
    // Unlike an activity or a note, the role is taken over at once and GetRole returns it.
    // `roleChanged` is not raised, and the count also grows when the same role is set again.
    role = roleId;
    ++setRoleCalls;
  }
  // Kept apart from `note`, which GetNote returns, so a test can tell the text asked for from the
  // text in force.
  void SetNote(const std::wstring& text) override { notesSet.push_back(text); }
  void SetPresence(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  Activity GetActivity() const override { return activity; }
  mdl::presence::Availability GetAvailability() const override { return availability; }
  std::wstring GetRole() const override { return role; }
  std::wstring GetNote() const override { return note; }
  std::wstring GetVcard() const override { return {}; }
  bool IsActivityExpired() const override { return expired; }
  // Returns a reference to the field, so it follows later changes and is valid only as long as the
  // double lives.
  const std::wstring& GetActivityExpiration() const override { return expiration; }
  Roles GetRoles() const override { return roles; }
  Activities GetActivities() const override { return {}; }
  NoticeSignal::Connection ConnectOnPresenceChanged(const NoticeSignal::Slot& slot) override {
    return presenceChanged.Connect(slot);
  }
  TextSignal::Connection ConnectOnRoleChanged(const TextSignal::Slot& slot) override { return roleChanged.Connect(slot); }
  TextSignal::Connection ConnectOnVcardChanged(const TextSignal::Slot& slot) override { return vcardChanged.Connect(slot); }
  CodeSignal::Connection ConnectOnPublicationTerminated(const CodeSignal::Slot& slot) override {
    return publicationTerminated.Connect(slot);
  }
  CodeSignal::Connection ConnectOnPresentityTerminated(const CodeSignal::Slot& slot) override {
    return presentityTerminated.Connect(slot);
  }
  CodeSignal::Connection ConnectOnPresenceSetDone(const CodeSignal::Slot& slot) override {
    return requestCompleted.Connect(slot);
  }

  TextSignal roleChanged;
  TextSignal vcardChanged;
  CodeSignal requestCompleted;
  CodeSignal publicationTerminated;
  CodeSignal presentityTerminated;
  NoticeSignal presenceChanged;
  std::wstring role;
  std::wstring expiration;
  mdl::presence::Availability availability = mdl::presence::kAvailabilityNotGiven;
  Roles roles;
  int setRoleCalls = 0;
  // What the user's presence is, and the changes asked for.
  struct ActivitySet {
    std::wstring id;
    mdl::presence::Availability availability;
    bool untilNextWorkingDay;
    boost::posix_time::ptime end;
    bool forcePremappedDiversion;
  };
  Activity activity;
  std::wstring note;
  bool expired = false;
  std::vector<ActivitySet> activitiesSet;
  std::vector<std::wstring> notesSet;
};

struct ShortcutManagerDouble : mdl::presence::IShortcutManager {
  ShortcutSignal::Connection CreateShortcut(const boost::shared_ptr<mdl::presence::IShortcut>&,
                                            const ShortcutSignal::Slot&) override {
    // The slot is dropped, so whoever creates a shortcut gets no answer. Updating, fetching one
    // and deleting behave alike.
    return nullptr;
  }
  ShortcutSignal::Connection UpdateShortcut(const boost::shared_ptr<mdl::presence::IShortcut>&,
                                            const ShortcutSignal::Slot&) override {
    return nullptr;
  }
  ShortcutSignal::Connection GetShortcut(const std::wstring&, const ShortcutSignal::Slot&) override { return nullptr; }
  const mdl::presence::Shortcuts& GetCachedShortcuts() const override { return cached; }
  ShortcutsSignal::Connection GetShortcuts(const ShortcutsSignal::Slot& slot) override {
    // Counts the requests, so a test can check that the list was fetched, or that `cached` was
    // used without asking.
    ++requests;
    // Each request connects its slot, and raising `done` runs all that are still connected.
    // `cached` is not filled by that; a test that wants both sets it as well.
    return done.Connect(slot);
  }
  ShortcutSignal::Connection DeleteShortcut(const std::wstring&, const ShortcutSignal::Slot&) override {
    return nullptr;
  }
  // A default ptime is not a date-time, so no shortcut has an end time here.
  boost::posix_time::ptime GetEndTime(long) const override { return {}; }
  ShortcutsSignal done;
  mdl::presence::Shortcuts cached;
  int requests = 0;
};

}  // namespace doubles
