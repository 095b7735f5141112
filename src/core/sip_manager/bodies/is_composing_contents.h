#pragma once
// application/im-iscomposing+xml (RFC 3994): the typing notice that the chat
// sends while the user types and reads from the peer.

#include <cstdint>
#include <string>

#include "resip/contents.h"

class IsComposingContents : public resip::Contents {
 public:
  enum ComposingState { idle = 0, active = 1 };

  static const resip::Mime& getStaticType();
  // Registers the body type; once per process, whoever calls it first.
  static bool init();

  IsComposingContents();
  IsComposingContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Never fails: a document that is not one leaves what was read before.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  void SetState(ComposingState state);
  void SetRefresh(std::int32_t seconds);
  bool IsActive() const;
  // The refresh interval in seconds: 120 unless the document gives a
  // decimal number of at least 60.
  std::int32_t GetRefresh() const;

  // What the reader fills; each text is empty when the document does not give it.
  struct Document {
    std::wstring state;
    std::wstring lastactive;
    std::wstring contenttype;
    std::wstring refresh;
  };

 private:
  Document document_;
};

static const bool s_isComposingContentsInit = IsComposingContents::init();
