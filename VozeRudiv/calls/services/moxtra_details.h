#pragma once

#include <functional>
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "engine/moxtra/imoxtra.h"

namespace gui {

// A main window's copy of the collaboration service's credentials: the
// last fetch result that held both the credentials and the access token,
// and the organisation id of each linked domain. Held by value in the
// window, so it lives as long as the window. A domain the credentials do
// not name asks for fresh ones, at most once per five minutes per domain;
// the views hear of new ones through the changed signal and ask again.
// GUI thread.
class MoxtraDetails {
 public:
  MoxtraDetails() = default;
  // Disconnects first: no completion reaches details half destroyed.
  ~MoxtraDetails();
  MoxtraDetails(const MoxtraDetails&) = delete;
  MoxtraDetails& operator=(const MoxtraDetails&) = delete;

  // Listens to the account's collaboration access (replacing the earlier
  // connection, so a window is connected once however often it asks) and
  // asks it for fresh credentials. The connection is in place before the
  // fetch starts, and it stays while the service is off: a fetch someone
  // else starts later still reaches these details.
  void FetchMoxtraCreds();
  // What a view does once while it is built: connect and ask.
  void Init() { FetchMoxtraCreds(); }

  static constexpr long long kThrottleMs = 300000;
  // The organisation of a contact's domain: "" for the user's own domain,
  // "internal" and "fnr", before any credentials came, and for a domain
  // they do not name, which asks for fresh credentials unless that was done
  // for it within the last 300 000 ms (or the clock went back since).
  std::wstring GetOrgidForDomain(const std::wstring& domain);
  // Milliseconds of the wall clock; tests move their own.
  void SetClock(std::function<long long()> nowMs) { nowMs_ = std::move(nowMs); }

  // Keeps a result that holds both the credentials and the token and
  // announces it; any other result leaves what the details held.
  void OnMoxtraCredsFetchCompleted(const boost::shared_ptr<mdl::moxtra::IMoxtra>& moxtra,
                                   const mdl::moxtra::IMoxtra::Result& result);

  // The last accepted result; nothing until one came.
  bool HasCredentials() const { return hasResult_; }
  const mdl::moxtra::IMoxtra::Result& GetResult() const { return result_; }
  // The collaboration organisation of a SIP domain; empty when the domain
  // is not linked.
  std::wstring GetOrganisationId(const std::wstring& domain) const;

  boost::signals2::connection ConnectChanged(const boost::signals2::signal<void()>::slot_type& slot) {
    return changed_.connect(slot);
  }
  boost::signals2::connection ConnectOnCredentialsUpdated(const boost::signals2::signal<void()>::slot_type& slot) {
    return ConnectChanged(slot);
  }

  // To the access object's completion signal; empty until the first fetch.
  boost::signals2::scoped_connection credsFetchConnection;

 private:
  bool hasResult_ = false;
  mdl::moxtra::IMoxtra::Result result_;
  boost::signals2::signal<void()> changed_;
  // When a fetch was last asked for because of each domain.
  std::map<std::wstring, long long> pendingFetches_;
  std::function<long long()> nowMs_;
};

}  // namespace gui
