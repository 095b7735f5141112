#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/account/isecurity_manager.h"

namespace mdl {

class IRemoteSettings;
class IUserAccount;

// The SRTP policy from the configuration's "srtp-support": "off", "prefer" or
// "mandatory", exactly; anything else, or no configuration, gives the
// default the account chose.
class SecurityManager : public ISecurityManager {
 public:
  // The account's configuration now in force; may be empty.
  typedef boost::function<boost::shared_ptr<IRemoteSettings>()> CurrentSettings;

  // Reads the account's configuration; the account outlives the manager.
  SecurityManager(IUserAccount* account, SrtpMode defaultMode);
  // Reads whatever the function hands out (tests, and anything without an
  // account).
  SecurityManager(CurrentSettings currentSettings, SrtpMode defaultMode);

  SrtpMode GetSrtpMode() const override;

 private:
  const CurrentSettings currentSettings_;
  const SrtpMode defaultMode_;
};

}  // namespace mdl
