#include "sip_manager/utils/intercom.h"

#include "sip_manager/utils/sip_parameters.h"

namespace mdl {

bool HasIntercomParameter(const resip::Uri& uri) {
  return uri.exists(sip::p_intercom) && uri.param(sip::p_intercom) == "true";
}

}  // namespace mdl
