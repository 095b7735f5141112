#pragma once

#include <string>

namespace mdl {

// The presence of one contact as the presence document tells it. Every text
// is empty when the document gives none; access texts are "NONE", "READ" or
// "WRITE". GUI thread.
class IPresentity {
 public:
  virtual ~IPresentity() = default;
  // False when there is no document.
  virtual bool IsActivityUpdateAllowed() const = 0;
  virtual bool IsRoleUpdateAllowed() const = 0;
  virtual bool IsNoteUpdateAllowed() const = 0;
  virtual std::wstring GetActivity() const = 0;
  // ISO 8601 UTC; empty: the activity has no end time.
  virtual std::wstring GetActivityExpiration() const = 0;
  // "true", "false" or another text.
  virtual std::wstring GetFuturePresenceAvailable() const = 0;
  virtual std::wstring GetFuturePresencePermission() const = 0;
  virtual std::wstring GetDiversionAccess() const = 0;
  virtual std::wstring GetNote() const = 0;
  virtual std::wstring GetRole() const = 0;
  // What the services' PIDF basic statuses say: a presence without an
  // activity (a standard SIP phone's) tells no more than this.
  enum class Basic { Unknown, Open, Closed };
  // Open when any service is open, closed when every service that tells
  // is closed, unknown when none tells or there is no document.
  virtual Basic GetBasicStatus() const = 0;
};

}  // namespace mdl
