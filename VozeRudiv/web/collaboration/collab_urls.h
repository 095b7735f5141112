#pragma once

#include <string>

#include "engine/moxtra/imoxtra.h"

namespace gui {

struct CollabServices;

// The addresses of the collaboration pages: their base, the meeting pages'
// base, and the query every collaboration page gets (credentials, token,
// the user and the user's settings, the ticket last). Every value is
// UTF-8 and percent-encoded: a token, a name or an address with "&", "#"
// or a space stays one value. The client secret never goes in.
class CollabUrls {
 public:
  // The side panel's pages and the tab's differ in a few keys.
  enum class Flavour { Panel, Tab };

  CollabUrls(const CollabServices& services, Flavour flavour);

  // The branding's override as it stands, else the configuration's
  // "rudove-url" when it is http or https (one trailing "/" removed), else "".
  std::wstring GetBaseUrl() const;
  // The meeting pages' base: the override, else the reseller's or the
  // system's HTTP address with "/streams", else the base.
  std::wstring GetStreamsUrl() const;
  // The page's address from the result: base "/" page (or the local
  // setting "/collaboration/<page>"), "?" or "&", the query.
  std::wstring PageUrl(const std::wstring& page, const mdl::moxtra::IMoxtra::Result& result) const;
  // The waiting or error page with its message.
  std::wstring LoadingUrl(const std::wstring& message) const;
  // From "access_token=" to the ticket and the development flag.
  std::wstring PageQuery(const mdl::moxtra::IMoxtra::Result& result) const;
  std::wstring TicketAndFlags() const;

 private:
  std::wstring DevicePart() const;

  const CollabServices& services_;
  const Flavour flavour_;
};

// "<", ">" and spaces off both ends (the way the instance setting is stored).
std::wstring TrimInstance(const std::wstring& text);
// An address cut at its first "?", for the log.
std::wstring WithoutQuery(const std::wstring& url);

}  // namespace gui
