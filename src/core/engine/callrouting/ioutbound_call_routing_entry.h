#pragma once

#include <string>

namespace mdl::callrouting {

// The kind of a line; the server's texts are exact and case-sensitive.
enum OutboundCallRoutingType : int {
  Anonymous = 0,
  Acd = 1,
  AcdLight = 2,
  Attendant = 3,
  Switchboard = 4,
  OfficeFixed = 5,
  PrivateFixed = 6,
  OfficeMobile = 7,
  PrivateMobile = 8,
  // Any other text; written as the empty text.
  Other = 9,
};

// One outbound line of the user: what the server calls a routing target.
class IOutboundCallRoutingEntry {
 public:
  virtual ~IOutboundCallRoutingEntry() = default;
  virtual void SetNumber(const std::wstring& number) = 0;
  virtual void SetType(int type) = 0;
  virtual void SetName(const std::wstring& name) = 0;
  virtual void SetGroupId(const std::wstring& groupId) = 0;
  virtual void SetActive(bool active) = 0;
  virtual std::wstring GetNumber() const = 0;
  virtual int GetType() const = 0;
  virtual std::wstring GetName() const = 0;
  virtual std::wstring GetGroupId() const = 0;
  // The line in use now.
  virtual bool IsActive() const = 0;
  // Calls without a presented number: group id "0" and type Anonymous.
  virtual bool IsAnonymous() const = 0;
};

}  // namespace mdl::callrouting
