/*
 * Keeps one maker for the whole process, created empty on first use; CreateContactStore calls it,
 * or returns null while it is empty.
 */
#include "engine/contact/contact_store.h"

namespace mdl {

namespace {

ContactStoreMaker& Maker() {
  static ContactStoreMaker maker;
  return maker;
}

}  // namespace

std::unique_ptr<ContactStore> CreateContactStore(ISettingsManager& settings, const std::wstring& text) {
  return Maker() ? Maker()(settings, text) : nullptr;
}

void SetContactStoreMaker(ContactStoreMaker maker) { Maker() = std::move(maker); }

}  // namespace mdl
