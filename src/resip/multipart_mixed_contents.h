#pragma once

#include <memory>
#include <vector>

#include "resip/contents.h"

namespace resip {

// A multipart body (RFC 2046): its parts in order, each a body of its own
// type made through the content-type table, with its part headers
// (Content-ID and the like). The boundary is the type's "boundary"
// parameter, quoted or not; a new body gets a random one.
class MultipartMixedContents : public Contents {
 public:
  using Parts = std::vector<std::unique_ptr<Contents>>;

  static const Mime& getStaticType();

  MultipartMixedContents();
  MultipartMixedContents(const HeaderFieldValue& raw, const Mime& type);
  MultipartMixedContents(const MultipartMixedContents& other);
  MultipartMixedContents& operator=(const MultipartMixedContents& other);

  std::unique_ptr<Contents> clone() const override;
  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  Parts& parts();
  const Parts& parts() const;
  void addPart(std::unique_ptr<Contents> part);

 protected:
  // A new body of a multipart type, with a fresh boundary.
  explicit MultipartMixedContents(const Mime& type);

 private:
  Parts parts_;
};

// multipart/related (RFC 2387), read like multipart/mixed.
class MultipartRelatedContents : public MultipartMixedContents {
 public:
  static const Mime& getStaticType();

  MultipartRelatedContents();
  MultipartRelatedContents(const HeaderFieldValue& raw, const Mime& type);

  std::unique_ptr<Contents> clone() const override;
};

}  // namespace resip
