#pragma once
// application/dialog-info+xml (RFC 4235): the dialogs of a watched user, with
// the telephony server's end events and call histories. Read only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "resip/contents.h"
#include "resip/uri.h"
#include "sip_manager/bodies/dialog_info.h"

namespace mdl {

class DialogInfoContents : public resip::Contents {
 public:
  enum State { full = 0, partial = 1 };
  using Dialogs = std::map<std::wstring, DialogInfo>;

  // The namespace of the server's history extension.
  static const wchar_t kHistoryNamespace[];

  static const resip::Mime& getStaticType();
  static bool init();

  DialogInfoContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Throws XMLSAX::ParseException for a document that is not well-formed,
  // not a dialog-info document or holds a value that does not read,
  // XMLSAX::InternalException when the parser cannot be set up, and
  // resip::ParseException for a history party that is not a URI.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override { return out; }

  // Each parses the body; after a successful parse all three are set.
  std::int32_t GetVersion() const;
  State GetState() const;
  const resip::Uri& GetEntity() const;
  // A copy of the dialogs by id. Does not parse: ask for the version first.
  Dialogs GetDialogs() const { return document_.dialogs; }

  // What the reader fills.
  struct Document {
    Dialogs dialogs;
    std::optional<resip::Uri> entity;
    std::optional<State> state;
    std::optional<std::int32_t> version;
  };

 private:
  Document document_;
};

static const bool s_dialogInfoContentsInit = DialogInfoContents::init();

}  // namespace mdl
