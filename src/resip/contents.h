#pragma once

#include <iosfwd>
#include <memory>
#include <optional>

#include "resip/data.h"
#include "resip/headers.h"
#include "resip/lazy_parser.h"
#include "resip/mime.h"
#include "resip/token.h"

namespace resip {

// A message body. A subclass adds the parsed form of one content type:
//
//   static const Mime& getStaticType();        // its content type
//   X(const HeaderFieldValue&, const Mime&);    // a received body (parsed lazily)
//   std::unique_ptr<Contents> clone() const override;
//   void parse(ParseBuffer&) override;          // fill the members from the raw bytes
//   std::ostream& encodeParsed(std::ostream&) const override;
//
// and is registered with a ContentsFactory<X> so that received bodies of
// its type are made as X. Accessors call checkParsed() first (the const
// form only reads; the non-const form also marks the body changed).
class Contents : public LazyParser {
 public:
  explicit Contents(const Mime& type);
  Contents(const HeaderFieldValue& raw, const Mime& type);
  Contents(const Contents& other);
  Contents& operator=(const Contents& other);
  ~Contents() override;

  virtual std::unique_ptr<Contents> clone() const = 0;

  const Mime& getType() const { return type_; }
  // The body as it would be sent.
  Data getBodyData() const;

  // The MIME headers a body carries as a part of a multipart body.
  bool exists(const H_ContentID&) const { return contentId_.has_value(); }
  Token& header(const H_ContentID&);
  const Token& header(const H_ContentID&) const;
  void remove(const H_ContentID&) { contentId_.reset(); }
  bool exists(const H_ContentDisposition&) const { return disposition_.has_value(); }
  Token& header(const H_ContentDisposition&);
  const Token& header(const H_ContentDisposition&) const;
  void remove(const H_ContentDisposition&) { disposition_.reset(); }
  bool exists(const H_ContentTransferEncoding&) const { return transferEncoding_.has_value(); }
  Token& header(const H_ContentTransferEncoding&);
  const Token& header(const H_ContentTransferEncoding&) const;
  void remove(const H_ContentTransferEncoding&) { transferEncoding_.reset(); }

  // A body of the given type from received bytes, made by the factory
  // registered for the type; an OctetContents (raw bytes readable) when
  // none is.
  static std::unique_ptr<Contents> createContents(const Mime& type, const Data& body);

 protected:
  Data errorContext() const override;

 private:
  Mime type_;
  std::optional<Token> contentId_;
  std::optional<Token> disposition_;
  std::optional<Token> transferEncoding_;
};

std::ostream& operator<<(std::ostream& out, const Contents& contents);

}  // namespace resip
