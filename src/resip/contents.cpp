/*
 * Implements what body classes share: their content type, optional MIME part headers and text
 * form. Received bytes go through createContents() to the factory table, which picks the subclass;
 * getBodyData() goes the other way through encode().
 */
#include "resip/contents.h"

#include <sstream>

#include "resip/contents_factory.h"
#include "resip/parse_exception.h"

namespace resip {
namespace {

// Backs the const header accessors, which cannot create a missing header and so throw
// ParseException.
template <typename T>
const T& present(const std::optional<T>& value, const char* name) {
  if (!value) throw ParseException(std::string("Missing header ") + name, __FILE__, __LINE__);
  return *value;
}

}  // namespace

Contents::Contents(const Mime& type) : type_(type) {}

Contents::Contents(const HeaderFieldValue& raw, const Mime& type) : LazyParser(raw), type_(type) {}

Contents::Contents(const Contents& other) = default;

Contents& Contents::operator=(const Contents& other) = default;

Contents::~Contents() = default;

Data Contents::getBodyData() const {
  std::ostringstream out;
  encode(out);
  return Data(out.str());
}

// The non-const form creates the header when absent, so merely asking for it makes exists() true.
// Test exists() first when only reading.
Token& Contents::header(const H_ContentID&) { return contentId_ ? *contentId_ : contentId_.emplace(); }
const Token& Contents::header(const H_ContentID&) const { return present(contentId_, "Content-ID"); }
Token& Contents::header(const H_ContentDisposition&) { return disposition_ ? *disposition_ : disposition_.emplace(); }
const Token& Contents::header(const H_ContentDisposition&) const {
  return present(disposition_, "Content-Disposition");
}
Token& Contents::header(const H_ContentTransferEncoding&) {
  return transferEncoding_ ? *transferEncoding_ : transferEncoding_.emplace();
}
const Token& Contents::header(const H_ContentTransferEncoding&) const {
  return present(transferEncoding_, "Content-Transfer-Encoding");
}

std::unique_ptr<Contents> Contents::createContents(const Mime& type, const Data& body) {
  return ContentsFactoryBase::create(type, HeaderFieldValue(body));
}

// Gives type and subtype joined by a slash, such as "application/sdp".
Data Contents::errorContext() const { return type_.type() + "/" + type_.subType(); }

std::ostream& operator<<(std::ostream& out, const Contents& contents) { return contents.encode(out); }

}  // namespace resip
