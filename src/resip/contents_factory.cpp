/*
 * Keeps one process-wide table from content type to body factory, guarded by one mutex. Factories
 * the program constructs enter and leave it by themselves and win over the built-in ones; create()
 * falls back to OctetContents.
 */
#include "resip/contents_factory.h"

#include <map>
#include <mutex>

#include "resip/multipart_mixed_contents.h"
#include "resip/octet_contents.h"
#include "resip/plain_contents.h"
#include "resip/sdp_contents.h"
#include "resip/sip_frag.h"

namespace resip {
namespace {

template <typename T>
class BuiltInFactory : public ContentsFactory<T> {
 public:
  BuiltInFactory() : ContentsFactory<T>(ContentsFactoryBase::BuiltIn{}) {}
};

// Built-ins are listed here rather than registered from their own sources,
// so the linker keeps them even when the program never names their class.
class Registry {
 public:
  Registry() {
    addBuiltIn<PlainContents>();
    addBuiltIn<SdpContents>();
    addBuiltIn<SipFrag>();
    addBuiltIn<MultipartMixedContents>();
    addBuiltIn<MultipartRelatedContents>();
  }

  std::mutex mutex;
  // Borrowed pointers: each factory removes itself in its destructor. The built-in map below owns
  // its factories.
  std::map<Mime, const ContentsFactoryBase*> program;
  std::map<Mime, std::unique_ptr<ContentsFactoryBase>> builtIn;

 private:
  template <typename T>
  void addBuiltIn() {
    builtIn.emplace(T::getStaticType(), std::make_unique<BuiltInFactory<T>>());
  }
};

// Built on first use, so a factory constructed during static initialisation finds it ready.
Registry& registry() {
  static Registry instance;
  return instance;
}

// The caller must hold r.mutex.
const ContentsFactoryBase* findLocked(Registry& r, const Mime& type) {
  if (auto it = r.program.find(type); it != r.program.end()) return it->second;
  if (auto it = r.builtIn.find(type); it != r.builtIn.end()) return it->second.get();
  return nullptr;
}

}  // namespace

ContentsFactoryBase::ContentsFactoryBase(const Mime& type) : type_(type), registered_(true) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A later factory for the same type replaces the earlier one.
  r.program[type_] = this;
}

// Must not call registry(): built-ins are made inside the Registry constructor, and that would
// re-enter the static's initialisation.
ContentsFactoryBase::ContentsFactoryBase(const Mime& type, BuiltIn) : type_(type), registered_(false) {}

ContentsFactoryBase::~ContentsFactoryBase() {
  if (!registered_) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Erases only its own entry, so destroying a replaced factory leaves its successor in place.
  if (auto it = r.program.find(type_); it != r.program.end() && it->second == this) r.program.erase(it);
}

const ContentsFactoryBase* ContentsFactoryBase::find(const Mime& type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return findLocked(r, type);
}

std::unique_ptr<Contents> ContentsFactoryBase::create(const Mime& type, const HeaderFieldValue& raw) {
  if (const ContentsFactoryBase* factory = find(type)) return factory->create(raw, type);
  return std::make_unique<OctetContents>(raw, type);
}

}  // namespace resip
