#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "resip/dum/app_dialog_set.h"
#include "sip_manager/iregistration_manager.h"

namespace mdl {

// The application dialog set of a REGISTER: it leads the registration's
// reports back to the registration manager while that one lives.
class RegistrationAppDialogSet : public resip::AppDialogSet {
 public:
  RegistrationAppDialogSet(resip::DialogUsageManager& dum, boost::weak_ptr<IRegistrationManager> manager)
      : resip::AppDialogSet(dum), manager_(std::move(manager)) {}

  // The manager, or none once it has gone.
  boost::shared_ptr<IRegistrationManager> GetManager() const { return manager_.lock(); }

 private:
  boost::weak_ptr<IRegistrationManager> manager_;
};

}  // namespace mdl
