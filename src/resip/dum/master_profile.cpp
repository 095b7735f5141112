#include "resip/dum/master_profile.h"

#include <algorithm>

namespace resip {

MasterProfile::MasterProfile() {
  // What the stack supports until told otherwise.
  for (MethodTypes m : {INVITE, ACK, CANCEL, OPTIONS, BYE}) methods_.push_back(m);
  const Mime sdp("application", "sdp");
  for (MethodTypes m : {INVITE, OPTIONS, PRACK, UPDATE}) mimeTypes_.emplace_back(m, sdp);
}

void MasterProfile::addSupportedOptionTag(const Token& tag) {
  if (std::find(optionTags_.begin(), optionTags_.end(), tag) == optionTags_.end()) optionTags_.push_back(tag);
}

void MasterProfile::addSupportedMethod(MethodTypes method) {
  if (!isMethodSupported(method)) methods_.push_back(method);
}

bool MasterProfile::isMethodSupported(MethodTypes method) const {
  return std::find(methods_.begin(), methods_.end(), method) != methods_.end();
}

void MasterProfile::addSupportedMimeType(MethodTypes method, const Mime& mime) {
  if (!isMimeTypeSupported(method, mime)) mimeTypes_.emplace_back(method, mime);
}

bool MasterProfile::isMimeTypeSupported(MethodTypes method, const Mime& mime) const {
  return std::any_of(mimeTypes_.begin(), mimeTypes_.end(),
                     [&](const auto& entry) { return entry.first == method && entry.second == mime; });
}

std::vector<Mime> MasterProfile::getSupportedMimeTypes(MethodTypes method) const {
  std::vector<Mime> result;
  for (const auto& [m, mime] : mimeTypes_) {
    if (m == method) result.push_back(mime);
  }
  return result;
}

}  // namespace resip
