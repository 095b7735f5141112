#include "sip_manager/utils/diversion_name_addr.h"

#include "sip_manager/utils/sip_parameters.h"

namespace mdl {
namespace sip {

const resip::ExtensionParameter p_counter("counter");
const resip::ExtensionParameter p_limit("limit");
const resip::ExtensionParameter p_privacy("privacy");
const resip::ExtensionParameter p_screen("screen");
const resip::ExtensionParameter p_intercom("intercom");

}  // namespace sip

namespace {

template <class Parameter>
resip::Data ValueOf(const resip::NameAddr& value, const Parameter& parameter) {
  return value.exists(parameter) ? value.param(parameter) : resip::Data();
}

}  // namespace

resip::Data DiversionNameAddr::GetReason() const { return ValueOf(*this, resip::p_reason); }
resip::Data DiversionNameAddr::GetPrivacy() const { return ValueOf(*this, sip::p_privacy); }
resip::Data DiversionNameAddr::GetScreen() const { return ValueOf(*this, sip::p_screen); }
std::int32_t DiversionNameAddr::GetCounter() const { return ValueOf(*this, sip::p_counter).convertInt(); }
std::int32_t DiversionNameAddr::GetLimit() const { return ValueOf(*this, sip::p_limit).convertInt(); }

}  // namespace mdl
