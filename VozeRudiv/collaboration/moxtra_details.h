#pragma once

#include <map>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "engine/moxtra/imoxtra.h"

namespace gui {

struct CollabServices;

// The collaboration organisation of a SIP domain, from the last good
// credentials of the shared collaboration access. A domain that is not in
// them asks for fresh credentials, at most once per five minutes per
// domain; the views learn of new ones through the credentials-updated
// signal and ask again. GUI thread.
class MoxtraDetails : private boost::noncopyable {
 public:
  typedef boost::signals2::signal<void()> UpdatedSignal;
  static constexpr long long kThrottleMs = 300000;

  explicit MoxtraDetails(const CollabServices& services);

  // Connects to the access and asks it once.
  void Init();
  boost::signals2::connection ConnectOnCredentialsUpdated(const UpdatedSignal::slot_type& slot);
  // "" for the user's own domain, "internal", "fnr", before any credentials,
  // and for a domain they do not name (which may start a fetch).
  std::wstring GetOrgidForDomain(const std::wstring& domain);

 private:
  void OnMoxtraCredsFetchCompleted(const mdl::moxtra::IMoxtra::Result& result);

  const CollabServices& services_;
  boost::signals2::scoped_connection resultConnection_;
  std::map<std::wstring, long long> pendingFetches_;
  mdl::moxtra::IMoxtra::Result lastGood_;
  UpdatedSignal updated_;
};

}  // namespace gui
