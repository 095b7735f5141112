#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "resip/call_id.h"
#include "resip/contents.h"
#include "resip/cseq_category.h"
#include "resip/data.h"
#include "resip/extension_header.h"
#include "resip/generic_uri.h"
#include "resip/headers.h"
#include "resip/mime.h"
#include "resip/name_addr.h"
#include "resip/parser_container.h"
#include "resip/privacy_category.h"
#include "resip/start_line.h"
#include "resip/string_category.h"
#include "resip/token.h"
#include "resip/tuple.h"
#include "resip/uint32_category.h"
#include "resip/uri.h"
#include "resip/warning_category.h"

namespace resip {

// A SIP request or response as a value: copies are deep and own all their
// bytes (the received bytes, which never change, are shared among copies).
// Header values stay where they were received and are parsed on first
// access (a value that does not parse throws ParseException from `header`);
// the body is made into a Contents of its type on first `getContents`.
class SipMessage {
 public:
  SipMessage();
  SipMessage(const SipMessage& other);
  SipMessage& operator=(const SipMessage& other);
  SipMessage(SipMessage&& other) noexcept;
  SipMessage& operator=(SipMessage&& other) noexcept;
  ~SipMessage();

  // A whole message from its wire text, checked as a user agent must before
  // it acts on a message: start line, header syntax, exactly one To, From,
  // Call-ID and CSeq that parse, at least one Via, a request's CSeq method
  // equal to its method, a Content-Length that is a number not beyond the
  // bytes that follow (the body is cut to it). Throws ParseException.
  static SipMessage parse(const Data& wire);
  // The same without a copy of the bytes, which the message keeps.
  static SipMessage parse(Data&& wire);
  // A message fragment (message/sipfrag): start line optional, nothing
  // mandatory.
  static SipMessage parseFragment(const Data& wire);

  // A part of a message's text: `length` bytes from `at`.
  struct Span {
    std::size_t at;
    std::size_t length;
  };
  // A received message whose lines a parser before us has found (the
  // stack's bridge from sofia): its start line, each header line (name,
  // colon and value, folded or not, each with or without its line end) and
  // where its body begins, all within `wire`, which the message keeps. The
  // lines are not looked for again; the message is checked as parse checks
  // it. Throws ParseException.
  static SipMessage parseFound(Data&& wire, Span startLine, std::span<const Span> headers, std::size_t bodyStart);

  bool isRequest() const { return requestLine_.has_value(); }
  bool isResponse() const { return statusLine_.has_value(); }
  // The request's method, or the method in a response's CSeq.
  MethodTypes method() const;

  // Makes the message a request or a response when it is neither yet.
  RequestLine& header(const H_RequestLine&);
  const RequestLine& header(const H_RequestLine&) const;
  StatusLine& header(const H_StatusLine&);
  const StatusLine& header(const H_StatusLine&) const;

  template <typename H>
  bool exists(const H&) const {
    return known_[H::type].has_value();
  }
  template <typename H>
  void remove(const H&) {
    known_[H::type].reset();
  }
  // A missing header is added, empty. The const form of a missing
  // single-valued header throws ParseException; of a missing multi-valued
  // one gives an empty list.
  template <typename H>
  typename H::Type& header(const H&);
  template <typename H>
  const typename H::Type& header(const H&) const;

  bool exists(const ExtensionHeader& h) const;
  void remove(const ExtensionHeader& h);
  StringCategories& header(const ExtensionHeader& h);
  const StringCategories& header(const ExtensionHeader& h) const;

  // Adds a header line's value by name: a typed header when the name is
  // one (comma-separated values split), an extension header otherwise.
  void addHeader(const Data& name, const Data& value);
  bool hasHeaders() const;

  // The body, made by the content-type table on first call (an
  // OctetContents for a type none knows); null when there is none. A body
  // that does not parse still gives its object: the error comes from its
  // accessors.
  Contents* getContents() const;
  // The body as it would be sent.
  Data getRawBody() const;
  // Sets the body and the Content-Type from its type; null removes both.
  void setContents(std::unique_ptr<Contents> contents);
  void setContents(const Contents* contents);
  std::unique_ptr<Contents> releaseContents();

  const Tuple& getSource() const { return source_; }
  void setSource(const Tuple& source) { source_ = source; }

  // A response the stack made itself for a request it could not deliver
  // (the connection refused or broken, no answer in time), not one that
  // came from the peer.
  bool isLocallyGenerated() const { return locallyGenerated_; }
  void setLocallyGenerated(bool locallyGenerated) { locallyGenerated_ = locallyGenerated; }

  // Makes this request go to `target` as RFC 3261 19.1.5 describes: the
  // request URI without its headers and method parameter, the method from
  // "method", and the URI's embedded headers merged into the message
  // (single-valued ones replace, the others are added). Headers that would
  // change the dialog's identity, route, our location or capabilities, or
  // describe a body (From, To, Call-ID, CSeq, Via, Route, Record-Route,
  // Contact, Max-Forwards, Allow, Supported, Require, Accept*, User-Agent,
  // Server, Content-*) are not taken from the URI.
  void mergeUri(const Uri& target);

  // Wire text, with a Content-Length that matches the body.
  std::ostream& encode(std::ostream& out) const;
  // Fragment text: no Content-Length, the blank line only before a body.
  std::ostream& encodeSipFrag(std::ostream& out) const;
  // "name=value&…" of the headers, each text passed through `escape`.
  void encodeEmbedded(std::ostream& out, Data (*escape)(const Data&)) const;
  // One line for logs: start line, Call-ID and CSeq.
  Data brief() const;

 private:
  // Header text: bytes of the received message, which the message keeps
  // (every copy shares them), or a string of its own (a folded line made
  // one, a value added by name).
  class Text {
   public:
    Text() = default;
    explicit Text(std::string_view received) : view_(received) {}
    explicit Text(const Data& own) : own_(std::make_shared<const std::string>(own.str())), view_(*own_) {}
    std::string_view view() const { return view_; }

   private:
    // Text of its own never changes either, so copies share it.
    std::shared_ptr<const std::string> own_;
    std::string_view view_;
  };

  // A header's received values; most headers have one, held in place.
  class RawValues {
   public:
    void push_back(Text value) {
      if (size_ == 0)
        first_ = std::move(value);
      else
        rest_.push_back(std::move(value));
      ++size_;
    }
    void reserve(std::size_t n) {
      if (n > 1) rest_.reserve(n - 1);
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { *this = RawValues(); }
    template <typename F>
    void forEach(F&& f) const {
      if (size_ == 0) return;
      f(first_);
      for (const Text& value : rest_) f(value);
    }

   private:
    Text first_;
    std::vector<Text> rest_;
    std::size_t size_ = 0;
  };

  struct HeaderSlot {
    Text name;
    // Whole lines of a header whose values are split at commas: they are
    // split when first read, written or counted, not when received (most
    // such headers, Allow, Supported, Allow-Events, are never read).
    RawValues raw;
    bool rawAreLines = false;
    std::unique_ptr<ParserContainerBase> parsed;

    HeaderSlot() = default;
    explicit HeaderSlot(Text n) : name(std::move(n)) {}
    HeaderSlot(const HeaderSlot& other);
    HeaderSlot& operator=(const HeaderSlot& other);
    HeaderSlot(HeaderSlot&&) noexcept = default;
    HeaderSlot& operator=(HeaderSlot&&) noexcept = default;
    std::size_t count() const;
    // count() > 0 without splitting lines.
    bool hasValues() const;
    // Calls `f` with the text of each received value, in order.
    template <typename F>
    void forEachRawValue(F&& f) const;
    void encode(std::ostream& out) const;
    std::vector<Data> texts() const;
  };

  enum class Mode { Message, Fragment };
  static SipMessage parseWire(std::shared_ptr<const Data> wire, Mode mode);
  static void checkNuls(std::string_view text);
  // The start line; false when a fragment's first line is not one.
  bool takeStartLine(std::string_view text, Mode mode);
  // A whole header line, folds joined; `received` when it lies in wire_;
  // `colon` its first colon when the caller has found it.
  void takeHeaderLine(std::string_view text, bool received, const char* colon = nullptr);
  void checkWellFormed(const char* bodyStart, const char* end);
  template <typename T>
  ParserContainer<T>& parsed(HeaderSlot& slot) const;
  HeaderSlot& slot(Headers::Type type);
  const HeaderSlot* findExtension(std::string_view name) const;
  // A header line's value; `received` when name and value lie in wire_.
  void addValue(std::string_view name, std::string_view value, bool received);
  // With a Content-Length of the body's size when one is given.
  void encodeHeaders(std::ostream& out, const Data* bodyForLength) const;
  void mergeHeaders(const SipMessage& fragment);

  std::shared_ptr<const Data> wire_;
  std::optional<RequestLine> requestLine_;
  std::optional<StatusLine> statusLine_;
  mutable std::array<std::optional<HeaderSlot>, Headers::MAX_HEADERS> known_;
  mutable std::vector<HeaderSlot> extensions_;
  Text rawBody_;
  mutable std::unique_ptr<Contents> contents_;
  Tuple source_;
  bool locallyGenerated_ = false;
};

std::ostream& operator<<(std::ostream& out, const SipMessage& message);

}  // namespace resip
