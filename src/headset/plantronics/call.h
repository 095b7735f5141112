/*
 * Plain in-memory holders for the call and contact objects that the Spokes interfaces work with.
 * Both take their id at construction and otherwise start empty, and the setters only store values:
 * nothing here calls the engine or the headset, and there is no locking.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/headset/spokes_runtime.h"

namespace plantronics {

// An engine call as the headset control sees it.
class Call : public spokes::ICall {
 public:
  explicit Call(std::int32_t id) : id_(id) {}
  std::int32_t GetID() override { return id_; }
  void SetID(std::int32_t id) override { id_ = id; }
  std::int32_t GetConferenceID() override { return conferenceId_; }
  void SetConferenceID(std::int32_t id) override { conferenceId_ = id; }
  bool GetInConference() override { return inConference_; }
  void SetInConference(bool value) override { inConference_ = value; }

 private:
  std::int32_t id_;
  // A new call belongs to no conference. This id and the flag below are set independently;
  // changing one does not update the other.
  std::int32_t conferenceId_ = 0;
  bool inConference_ = false;
};

// The other party of an engine call as the headset control sees it; the
// program fills in none of its texts.
class Contact : public spokes::IContact {
 public:
  explicit Contact(std::int32_t id) : id_(id) {}
  // Like the other text getters, this returns a pointer into the contact's own string. It holds
  // until that text is set again or the contact is destroyed, so a caller that needs it longer
  // must copy it.
  const wchar_t* GetName() override { return name_.c_str(); }
  void SetName(const wchar_t* text) override { Set(name_, text); }
  const wchar_t* GetFriendlyName() override { return friendlyName_.c_str(); }
  void SetFriendlyName(const wchar_t* text) override { Set(friendlyName_, text); }
  std::int32_t GetID() override { return id_; }
  void SetID(std::int32_t id) override { id_ = id; }
  const wchar_t* GetSipUri() override { return sipUri_.c_str(); }
  void SetSipUri(const wchar_t* text) override { Set(sipUri_, text); }
  const wchar_t* GetPhone() override { return phone_.c_str(); }
  void SetPhone(const wchar_t* text) override { Set(phone_, text); }
  const wchar_t* GetEmail() override { return email_.c_str(); }
  void SetEmail(const wchar_t* text) override { Set(email_, text); }
  const wchar_t* GetWorkPhone() override { return workPhone_.c_str(); }
  void SetWorkPhone(const wchar_t* text) override { Set(workPhone_, text); }
  const wchar_t* GetMobilePhone() override { return mobilePhone_.c_str(); }
  void SetMobilePhone(const wchar_t* text) override { Set(mobilePhone_, text); }
  const wchar_t* GetHomePhone() override { return homePhone_.c_str(); }
  void SetHomePhone(const wchar_t* text) override { Set(homePhone_, text); }

 private:
  // A null text is stored as an empty one, since a wstring cannot be assigned from a null pointer.
  // After SetPhone(nullptr), GetPhone returns an empty string, not null.
  static void Set(std::wstring& field, const wchar_t* text) { field = text ? text : L""; }

  std::wstring name_, friendlyName_;
  std::int32_t id_;
  std::wstring sipUri_, email_, phone_, workPhone_, mobilePhone_, homePhone_;
};

}  // namespace plantronics
