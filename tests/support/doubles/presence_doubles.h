#pragma once
// Test doubles of the personal presence and shortcut managers.

#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/presence/ishortcut_manager.h"

namespace doubles {

struct PersonalPresenceDouble : mdl::presence::IPersonalPresenceManager {
  RoleSignal::Connection ConnectOnRoleChanged(const RoleSignal::Slot& slot) override { return roleChanged.Connect(slot); }
  NoticeSignal::Connection ConnectOnRequestCompleted(const NoticeSignal::Slot& slot) override {
    return requestCompleted.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnPresenceChanged(const NoticeSignal::Slot& slot) override {
    return presenceChanged.Connect(slot);
  }
  void SetRole(const std::wstring& roleId) override {
    role = roleId;
    ++setRoleCalls;
  }
  std::wstring GetRole() const override { return role; }
  Roles GetRoles() const override { return roles; }

  RoleSignal roleChanged;
  NoticeSignal requestCompleted;
  NoticeSignal presenceChanged;
  std::wstring role;
  Roles roles;
  int setRoleCalls = 0;
};

struct ShortcutManagerDouble : mdl::presence::IShortcutManager {
  ShortcutsSignal::Connection GetShortcuts(const ShortcutsSignal::Slot& slot) override {
    ++requests;
    return done.Connect(slot);
  }
  ShortcutsSignal done;
  int requests = 0;
};

}  // namespace doubles
