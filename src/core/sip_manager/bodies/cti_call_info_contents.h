#pragma once
// application/call+json: the telephony server's list of the user's calls on
// all of the user's devices. Read only; a document that cannot be read gives
// a body with what was read before the failure, never an exception.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "resip/contents.h"
#include "sip_manager/bodies/cti_call_info.h"

namespace mdl {

class CTICallInfoContents : public resip::Contents {
 public:
  using Calls = std::vector<std::shared_ptr<CTICallInfo>>;

  static const resip::Mime& getStaticType();
  static bool init();

  CTICallInfoContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override { return out; }

  // Parses the body. A document without a usable version gives -1, so that
  // it never counts as newer than one the server numbered.
  std::int32_t GetVersion() const;
  bool GetFullState(bool& fullState) const;
  // In document order. Ask for the version first: this does not parse.
  const Calls& GetCalls() const { return calls_; }

 private:
  friend class CTICallInfoContentsHandler;

  Calls calls_;
  std::optional<std::int32_t> version_;
  std::optional<bool> fullState_;
};

static const bool s_ctiCallInfoContentsInit = CTICallInfoContents::init();

}  // namespace mdl
