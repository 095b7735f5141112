#pragma once

#include <string>

#include "engine/callrouting/ioutbound_call_routing_entry.h"

namespace mdl::callrouting {

// The server's text of a line type ("OFFICE_FIXED", ...); Other for any text
// not in the list, and the empty text for Other.
int TypeFromText(const std::wstring& text);
std::wstring TypeToText(int type);

// A line as a value.
class OutboundCallRoutingEntry : public IOutboundCallRoutingEntry {
 public:
  OutboundCallRoutingEntry() = default;
  explicit OutboundCallRoutingEntry(const IOutboundCallRoutingEntry& other);
  OutboundCallRoutingEntry(const OutboundCallRoutingEntry& other) = default;
  OutboundCallRoutingEntry& operator=(const OutboundCallRoutingEntry& other) = default;

  void SetNumber(const std::wstring& number) override { number_ = number; }
  void SetType(int type) override { type_ = type; }
  void SetTypeFromText(const std::wstring& text) { type_ = TypeFromText(text); }
  void SetName(const std::wstring& name) override { name_ = name; }
  void SetGroupId(const std::wstring& groupId) override { groupId_ = groupId; }
  void SetActive(bool active) override { active_ = active; }
  std::wstring GetNumber() const override { return number_; }
  int GetType() const override { return type_; }
  std::wstring GetName() const override { return name_; }
  std::wstring GetGroupId() const override { return groupId_; }
  bool IsActive() const override { return active_; }
  bool IsAnonymous() const override { return groupId_ == L"0" && type_ == Anonymous; }

  bool operator==(const OutboundCallRoutingEntry& other) const;

  // {"groupId": ..., "type": ...}: what a change of the line sends, UTF-8.
  std::string ToJson() const;

 private:
  std::wstring number_;
  int type_ = Other;
  std::wstring name_;
  std::wstring groupId_;
  bool active_ = false;
};

}  // namespace mdl::callrouting
