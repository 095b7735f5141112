/*
 * Recognises an intercom URI by comparing the parameter's value case-sensitively.
 */
#include "sip_manager/utils/intercom.h"

#include "sip_manager/sip_vocabulary.h"

namespace mdl {

bool HasIntercomParameter(const resip::Uri& uri) {
  return uri.exists(p_intercom) && uri.param(p_intercom) == "true";
}

}  // namespace mdl
