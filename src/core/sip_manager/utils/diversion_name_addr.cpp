/*
 * Reads the parameters of one Diversion value through a shared lookup that turns an absent
 * parameter into empty text, which the numeric getters convert to 0.
 */
#include "sip_manager/utils/diversion_name_addr.h"

#include "sip_manager/sip_vocabulary.h"

namespace mdl {
namespace {

// Templated so that the stack's p_reason and this program's own parameters can differ in type.
template <class Parameter>
resip::Data ValueOf(const resip::NameAddr& value, const Parameter& parameter) {
  return value.exists(parameter) ? value.param(parameter) : resip::Data();
}

}  // namespace

resip::Data DiversionNameAddr::GetReason() const { return ValueOf(*this, resip::p_reason); }
resip::Data DiversionNameAddr::GetPrivacy() const { return ValueOf(*this, p_privacy); }
resip::Data DiversionNameAddr::GetScreen() const { return ValueOf(*this, p_screen); }
std::int32_t DiversionNameAddr::GetCounter() const { return ValueOf(*this, p_counter).convertInt(); }
std::int32_t DiversionNameAddr::GetLimit() const { return ValueOf(*this, p_limit).convertInt(); }

}  // namespace mdl
