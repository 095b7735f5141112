/*
 * Splits a multipart body at its boundary lines into parts, each a Contents of its own type, and
 * joins them again when a new or changed body is written. Parsing waits for the first call of
 * parts(), which addPart also goes through. The boundary lives in the content type's parameter, so
 * parse and encodeParsed both read it from there. The related variant differs only in its type and
 * in what clone makes.
 */
#include "resip/multipart_mixed_contents.h"

#include <cstring>
#include <ostream>
#include <string_view>

#include "resip/parse_buffer.h"
#include "resip/random.h"
#include "resip/sip_message.h"

namespace resip {
namespace {

Mime withFreshBoundary(const Mime& type) {
  Mime result(type);
  // Replaces any boundary the given type already carries; the caller's type stays as it was.
  result.param(p_boundary) = Data::from(Random::getRandom()) + "-" + Data::from(Random::getRandom());
  return result;
}

// The next delimiter line ("--boundary" at the start of a line) from `from`;
// npos when there is none.
std::size_t findDelimiter(std::string_view body, std::string_view delimiter, std::size_t from) {
  // A match in the middle of a line is content, so the search resumes one character further on.
  for (std::size_t at = body.find(delimiter, from); at != std::string_view::npos; at = body.find(delimiter, at + 1))
    if (at == 0 || body[at - 1] == '\n') return at;
  return std::string_view::npos;
}

}  // namespace

const Mime& MultipartMixedContents::getStaticType() {
  static const Mime type("multipart", "mixed");
  return type;
}

MultipartMixedContents::MultipartMixedContents() : Contents(withFreshBoundary(getStaticType())) {}

MultipartMixedContents::MultipartMixedContents(const Mime& type) : Contents(withFreshBoundary(type)) {}

// The received type is kept as it is: its boundary must be the one used in the raw body.
MultipartMixedContents::MultipartMixedContents(const HeaderFieldValue& raw, const Mime& type) : Contents(raw, type) {}

MultipartMixedContents::MultipartMixedContents(const MultipartMixedContents& other) : Contents(other) {
  // The parts are held by unique_ptr, so each is cloned. Reading parts_ directly rather than
  // through parts() keeps this loop from parsing the source.
  for (const auto& part : other.parts_) parts_.push_back(part->clone());
}

MultipartMixedContents& MultipartMixedContents::operator=(const MultipartMixedContents& other) {
  // Without this test, self-assignment would clear the very parts it is about to clone.
  if (this != &other) {
    Contents::operator=(other);
    parts_.clear();
    for (const auto& part : other.parts_) parts_.push_back(part->clone());
  }
  return *this;
}

std::unique_ptr<Contents> MultipartMixedContents::clone() const {
  return std::make_unique<MultipartMixedContents>(*this);
}

void MultipartMixedContents::parse(ParseBuffer& pb) {
  if (!getType().exists(p_boundary)) pb.fail(__FILE__, __LINE__, "multipart body without boundary");
  const Data delimiter = "--" + getType().param(p_boundary);
  // Size 2 means only the leading dashes are there, and such a delimiter would match any line
  // starting with "--".
  if (delimiter.size() == 2) pb.fail(__FILE__, __LINE__, "empty multipart boundary");
  const std::string_view body(pb.position(), static_cast<std::size_t>(pb.end() - pb.position()));
  pb.skipToEnd();

  // Text before the first delimiter, the preamble, is passed over.
  std::size_t at = findDelimiter(body, delimiter.view(), 0);
  if (at == std::string_view::npos) pb.fail(__FILE__, __LINE__, "no multipart boundary in the body");
  for (;;) {
    std::size_t p = at + delimiter.size();
    if (body.substr(p, 2) == "--") return;  // the close delimiter; the epilogue is ignored
    const std::size_t lineEnd = body.find('\n', p);
    if (lineEnd == std::string_view::npos) return;  // a delimiter line the body ends in
    p = lineEnd + 1;
    std::size_t next = findDelimiter(body, delimiter.view(), p);
    // The line break before a delimiter belongs to it.
    std::size_t partEnd = next == std::string_view::npos ? body.size() : next;
    // For "abc\r\n--b" the end moves from 5 to 3, leaving "abc". The tests against p keep an empty
    // part from taking the line break that ends the previous delimiter line.
    if (next != std::string_view::npos && partEnd > p && body[partEnd - 1] == '\n') {
      --partEnd;
      if (partEnd > p && body[partEnd - 1] == '\r') --partEnd;
    }
    const std::string_view part = body.substr(p, partEnd - p);

    std::string_view headers;
    std::string_view content;
    // A part that opens with a line break has no headers. An empty part matches neither form, so
    // part[0] is read only when it exists.
    if (part.substr(0, 2) == "\r\n" || part.substr(0, 1) == "\n") {
      content = part.substr(part[0] == '\r' ? 2 : 1);
    } else {
      std::size_t blank = part.find("\r\n\r\n");
      std::size_t skip = 4;
      const std::size_t lfBlank = part.find("\n\n");
      // The earlier blank line ends the headers, whichever line ending it uses. In "A:
      // b\n\nx\r\n\r\ny" the LF pair at 4 wins over the CRLF pair at 7, so the content is
      // "x\r\n\r\ny".
      if (lfBlank != std::string_view::npos && (blank == std::string_view::npos || lfBlank < blank)) {
        blank = lfBlank;
        skip = 2;
      }
      // Without a blank line the whole part is taken as headers and the content is empty.
      headers = blank == std::string_view::npos ? part : part.substr(0, blank);
      content = blank == std::string_view::npos ? std::string_view() : part.substr(blank + skip);
    }
    const SipMessage partHeaders = SipMessage::parseFragment(Data(headers));
    // RFC 2046: a part without Content-Type is text/plain.
    const Mime type = partHeaders.exists(h_ContentType) ? partHeaders.header(h_ContentType) : Mime("text", "plain");
    auto contents = Contents::createContents(type, Data(content));
    // Besides the type, only these three headers pass from the part to its contents, the same ones
    // encodeParsed writes.
    if (partHeaders.exists(h_ContentId)) contents->header(h_ContentId) = partHeaders.header(h_ContentId);
    if (partHeaders.exists(h_ContentDisposition))
      contents->header(h_ContentDisposition) = partHeaders.header(h_ContentDisposition);
    if (partHeaders.exists(h_ContentTransferEncoding))
      contents->header(h_ContentTransferEncoding) = partHeaders.header(h_ContentTransferEncoding);
    parts_.push_back(std::move(contents));
    if (next == std::string_view::npos) return;  // no close delimiter: the last part ends with the body
    at = next;
  }
}

std::ostream& MultipartMixedContents::encodeParsed(std::ostream& out) const {
  const Data& boundary = getType().param(p_boundary);
  for (const auto& part : parts_) {
    out << "--" << boundary << "\r\n";
    out << "Content-Type: " << part->getType() << "\r\n";
    if (part->exists(h_ContentId)) out << "Content-ID: " << part->header(h_ContentId) << "\r\n";
    if (part->exists(h_ContentDisposition))
      out << "Content-Disposition: " << part->header(h_ContentDisposition) << "\r\n";
    if (part->exists(h_ContentTransferEncoding))
      out << "Content-Transfer-Encoding: " << part->header(h_ContentTransferEncoding) << "\r\n";
    out << "\r\n";
    // Using encode instead of encodeParsed lets a received part that was never changed go out byte
    // for byte.
    part->encode(out);
    // This line break belongs to the next delimiter; parse strips it again, so the content does
    // not grow on each round trip.
    out << "\r\n";
  }
  // With no parts this is the whole body, which parse reads back as an empty list.
  return out << "--" << boundary << "--\r\n";
}

MultipartMixedContents::Parts& MultipartMixedContents::parts() {
  // Picks the non-const checkParsed, so even a caller that only reads marks the body changed and
  // has it rebuilt by encodeParsed. The const overload keeps the received bytes.
  checkParsed();
  return parts_;
}

const MultipartMixedContents::Parts& MultipartMixedContents::parts() const {
  checkParsed();
  return parts_;
}

// Going through parts() parses a received body first, so the new part lands after the existing
// ones, and marks the body changed so that it is written.
void MultipartMixedContents::addPart(std::unique_ptr<Contents> part) { parts().push_back(std::move(part)); }

const Mime& MultipartRelatedContents::getStaticType() {
  static const Mime type("multipart", "related");
  return type;
}

MultipartRelatedContents::MultipartRelatedContents() : MultipartMixedContents(getStaticType()) {}

MultipartRelatedContents::MultipartRelatedContents(const HeaderFieldValue& raw, const Mime& type)
    : MultipartMixedContents(raw, type) {}

// Needed although nothing is added to the base: the inherited clone would return a
// MultipartMixedContents.
std::unique_ptr<Contents> MultipartRelatedContents::clone() const {
  return std::make_unique<MultipartRelatedContents>(*this);
}

}  // namespace resip
