// Any bytes as a dialog-info document: reading fails with one of the
// documented exceptions or gives dialogs that can all be read.
#include "fuzz_body.h"
#include "sip_manager/xml/xml_exceptions.h"
#include "resip/parse_exception.h"
#include "sip_manager/bodies/dialog_info_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = bodyfuzz::Received<mdl::DialogInfoContents>(data, size);
  try {
    (void)body.GetVersion();
  } catch (const XMLSAX::Exception&) {
    return 0;
  } catch (const resip::ParseException&) {
    return 0;
  }
  (void)body.GetState();
  for (const auto& [id, dialog] : body.GetDialogs()) {
    if (dialog.history) {
      for (const auto& entry : dialog.history->entries) (void)resip::Data::from(*entry.party);
    }
  }
  return 0;
}
