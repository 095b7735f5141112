#include "sip_manager/bodies/cti_call_info_contents.h"

#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/cti_call_info_contents_handler.h"

namespace mdl {

const resip::Mime& CTICallInfoContents::getStaticType() {
  static const resip::Mime type("application", "call+json");
  return type;
}

bool CTICallInfoContents::init() {
  static const resip::ContentsFactory<CTICallInfoContents> factory;
  return true;
}

CTICallInfoContents::CTICallInfoContents(const resip::HeaderFieldValue& raw, const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> CTICallInfoContents::clone() const {
  return std::make_unique<CTICallInfoContents>(*this);
}

void CTICallInfoContents::parse(resip::ParseBuffer& pb) {
  CTICallInfoContentsHandler(*this).Parse(brisol::Utf8ToWide(pb.takeRest().str()));
}

std::int32_t CTICallInfoContents::GetVersion() const {
  checkParsed();
  return version_.value_or(-1);
}

bool CTICallInfoContents::GetFullState(bool& fullState) const {
  if (fullState_) fullState = *fullState_;
  return fullState_.has_value();
}

}  // namespace mdl
