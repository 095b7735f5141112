/*
 * Turns SIP text into a message and back, leaving most header values unparsed until they are asked
 * for. Both parse paths pass their lines to takeStartLine and takeHeaderLine, which file raw text
 * in one slot per header name; checkWellFormed then parses the mandatory headers and cuts the body
 * to length. A typed header() call converts its slot from raw text to a parsed container, and
 * getContents does the same for the body. Text taken from the wire points into the buffer that
 * wire_ holds, so that buffer has to live as long as the slots and the raw body.
 */
#include "resip/sip_message.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "resip/contents_factory.h"
#include "resip/octet_contents.h"
#include "resip/parse_buffer.h"
#include "resip/parse_exception.h"

namespace resip {
namespace {

// The file and line come from the caller, so the exception points at the check that failed and not
// at this helper.
[[noreturn]] void fail(const std::string& why, const char* file, int line) {
  throw ParseException("Malformed SIP message: " + why, file, line);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Takes off blanks and tabs but not CR or LF, so line ends must be gone before. Text of nothing
// but blanks comes back empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The cast to unsigned char keeps bytes above 127 from becoming negative indexes where char is
// signed; the lookups need the same cast.
constexpr std::array<bool, 256> makeCommaSpecials() {
  std::array<bool, 256> table{};
  for (char c : std::string_view("\"\\<>,")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
// The bytes that matter when a line is split at its commas.
constexpr std::array<bool, 256> kCommaSpecial = makeCommaSpecials();

// Calls `push` with each value of a header line, split at the commas that
// are not inside quotes or angle brackets; empty values are dropped.
template <typename Push>
void forEachCommaValue(std::string_view value, Push&& push) {
  // Trims each piece before testing it, so "a, ,b" gives the two values "a" and "b".
  const auto emit = [&push](const char* from, const char* to) {
    const std::string_view item = trimmed(std::string_view(from, static_cast<std::size_t>(to - from)));
    if (!item.empty()) push(item);
  };
  const char* p = value.data();
  const char* end = p + value.size();
  const char* from = p;
  bool quoted = false;
  int angle = 0;
  for (; p < end; ++p) {
    if (!kCommaSpecial[static_cast<unsigned char>(*p)]) continue;
    if (quoted) {
      // A backslash inside quotes takes the next byte with it, so an escaped quote does not close
      // the string and a comma after it stays protected.
      if (*p == '\\' && p + 1 < end)
        ++p;
      else if (*p == '"')
        quoted = false;
    } else if (*p == '"') {
      quoted = true;
    } else if (*p == '<') {
      ++angle;
    } else if (*p == '>' && angle > 0) {
      // A '>' without an open '<' is ignored, which keeps the depth from going below zero and
      // hiding the commas that follow.
      --angle;
    } else if (*p == ',' && angle == 0) {
      // In "Smith, J" <sip:a@b>, <sip:c@d> with the name in quotes, the first comma is passed over
      // and the second one splits the line in two.
      emit(from, p);
      from = p + 1;
    }
  }
  // The last value has no comma behind it. An unclosed quote or '<' also ends here, with the rest
  // of the line as one value.
  emit(from, end);
}

// A NUL may stand in a header only as a quoted pair ("\\" and the byte)
// inside a quoted string.
bool nulsOnlyInQuotedPairs(std::string_view text) {
  bool quoted = false;
  for (const char* p = text.data(), *end = p + text.size(); p < end; ++p) {
    // An allowed NUL does not reach this test, because the step over a quoted pair below has
    // already skipped it.
    if (*p == '\0') return false;
    if (quoted && *p == '\\' && p + 1 < end)
      ++p;
    else if (*p == '"')
      quoted = !quoted;
  }
  return true;
}

// The line at `p`: its text without CR LF (or LF), and where the next begins.
struct Line {
  std::string_view text;
  // Equals the end of the buffer when the last line has no LF.
  const char* next;
};

// A CR on its own counts as a line end here, unlike in lineAt, which splits at LF.
bool hasLineEnd(std::string_view text) {
  return std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size());
}

// The values are bits, so that one variable can collect them: 1 for a colon, 2 for CR or LF, 4 for
// NUL, and 0 for a byte of no interest.
constexpr std::array<unsigned char, 256> makeLineSpecials() {
  std::array<unsigned char, 256> table{};
  table[static_cast<unsigned char>(':')] = 1;
  table[static_cast<unsigned char>('\r')] = 2;
  table[static_cast<unsigned char>('\n')] = 2;
  table[0] = 4;
  return table;
}
// What a found header line holds, learnt in one pass: its first colon, and
// whether a line end (a fold) or a NUL is in it.
constexpr std::array<unsigned char, 256> kLineSpecial = makeLineSpecials();

struct LineFacts {
  // Stays null when the line has no colon; takeHeaderLine then searches again and reports the
  // error.
  const char* colon = nullptr;
  bool lineEnd = false;
  bool nul = false;
};

LineFacts factsOf(std::string_view text) {
  LineFacts facts;
  unsigned seen = 0;
  for (const char* p = text.data(), *end = p + text.size(); p < end; ++p) {
    const unsigned kind = kLineSpecial[static_cast<unsigned char>(*p)];
    if (kind == 0) continue;
    // Later colons belong to the value, as in "Contact: sip:a@b", so the first one found is kept.
    if (kind == 1 && !facts.colon) facts.colon = p;
    // A folded line with a colon and no NUL ends with seen == 3, which gives lineEnd true and nul
    // false.
    seen |= kind;
  }
  facts.lineEnd = (seen & 2) != 0;
  facts.nul = (seen & 4) != 0;
  return facts;
}

// Needs p <= end. For "To: x" with CR LF the text is 5 bytes long and next lies 7 bytes after p.
// One CR before the LF, or before the end of the buffer, is dropped; a CR elsewhere stays in the
// text.
Line lineAt(const char* p, const char* end) {
  const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  const char* next = lineEnd ? lineEnd + 1 : end;
  if (!lineEnd) lineEnd = end;
  if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
  return {std::string_view(p, static_cast<std::size_t>(lineEnd - p)), next};
}

}  // namespace

// The parsed container is cloned, so changing a header in one message leaves its copy alone.
SipMessage::HeaderSlot::HeaderSlot(const HeaderSlot& other)
    : name(other.name),
      raw(other.raw),
      rawAreLines(other.rawAreLines),
      parsed(other.parsed ? other.parsed->clone() : nullptr) {}

SipMessage::HeaderSlot& SipMessage::HeaderSlot::operator=(const HeaderSlot& other) {
  if (this != &other) {
    name = other.name;
    raw = other.raw;
    rawAreLines = other.rawAreLines;
    parsed = other.parsed ? other.parsed->clone() : nullptr;
  }
  return *this;
}

// Walks the raw form only, so callers must deal with a parsed slot first. Lines are split anew on
// each call, while a slot without rawAreLines hands over each stored text as one value, even an
// empty one.
template <typename F>
void SipMessage::HeaderSlot::forEachRawValue(F&& f) const {
  if (rawAreLines)
    raw.forEach([&f](const Text& line) { forEachCommaValue(line.view(), f); });
  else
    raw.forEach([&f](const Text& value) { f(value.view()); });
}

// Parsed values come first because raw is emptied once they exist. Raw lines have to be split to
// be counted: "a, b" and "c" make 3.
std::size_t SipMessage::HeaderSlot::count() const {
  if (parsed) return parsed->size();
  if (!rawAreLines) return raw.size();
  std::size_t n = 0;
  forEachRawValue([&n](std::string_view) { ++n; });
  return n;
}

bool SipMessage::HeaderSlot::hasValues() const {
  if (parsed) return parsed->size() > 0;
  if (!rawAreLines) return !raw.empty();
  // A line has a value when anything but blanks and commas is in it.
  bool any = false;
  // The callback cannot stop the walk, so after the first hit it merely skips the search in the
  // remaining lines.
  raw.forEach([&any](const Text& line) {
    any = any || line.view().find_first_not_of(" \t,") != std::string_view::npos;
  });
  return any;
}

void SipMessage::HeaderSlot::encode(std::ostream& out) const {
  if (parsed) {
    parsed->encode(out, name.view());
    return;
  }
  // Values that arrived together on one comma-separated line go out on a header line each.
  forEachRawValue([&](std::string_view value) { out << name.view() << ": " << value << "\r\n"; });
}

std::vector<Data> SipMessage::HeaderSlot::texts() const {
  if (parsed) return parsed->valueTexts();
  std::vector<Data> values;
  values.reserve(raw.size());
  forEachRawValue([&values](std::string_view value) { values.emplace_back(value); });
  return values;
}

SipMessage::SipMessage() = default;

// The copy shares the wire buffer instead of duplicating it; the raw texts it copies still point
// there. The contents object is cloned, because each message owns its own.
SipMessage::SipMessage(const SipMessage& other)
    : wire_(other.wire_),
      requestLine_(other.requestLine_),
      statusLine_(other.statusLine_),
      known_(other.known_),
      extensions_(other.extensions_),
      rawBody_(other.rawBody_),
      contents_(other.contents_ ? other.contents_->clone() : nullptr),
      source_(other.source_),
      locallyGenerated_(other.locallyGenerated_) {}

SipMessage& SipMessage::operator=(const SipMessage& other) {
  if (this != &other) {
    // Copying first leaves this message unchanged if the copy throws. It also covers an `other`
    // that lives inside this message's own contents, which the assignment would otherwise destroy
    // before reading it.
    SipMessage copy(other);
    *this = std::move(copy);
  }
  return *this;
}

SipMessage::SipMessage(SipMessage&& other) noexcept = default;
SipMessage& SipMessage::operator=(SipMessage&& other) noexcept = default;
SipMessage::~SipMessage() = default;

// The text is copied into a shared buffer of the message's own, so the caller's Data may go away
// afterwards.
SipMessage SipMessage::parse(const Data& wire) { return parseWire(std::make_shared<const Data>(wire), Mode::Message); }

SipMessage SipMessage::parse(Data&& wire) {
  return parseWire(std::make_shared<const Data>(std::move(wire)), Mode::Message);
}

// In this mode the start line is optional, no header is mandatory and empty input gives an empty
// message.
SipMessage SipMessage::parseFragment(const Data& wire) {
  return parseWire(std::make_shared<const Data>(wire), Mode::Fragment);
}

SipMessage SipMessage::parseWire(std::shared_ptr<const Data> wire, Mode mode) {
  SipMessage message;
  message.wire_ = std::move(wire);
  const char* p = message.wire_->data();
  const char* const end = p + message.wire_->size();
  // Blank lines before the start line are ignored, as on stream transports.
  while (p < end && (*p == '\r' || *p == '\n')) ++p;

  // Without a blank line after the headers this stays at the end, which means an empty body.
  const char* bodyStart = end;
  bool first = true;
  Data joined;
  while (p < end) {
    const Line line = lineAt(p, end);
    if (line.text.empty()) {
      bodyStart = line.next;
      break;
    }
    // Only the first line can begin here with a blank: the others' folds
    // are taken below.
    if (isBlank(line.text.front())) fail("continuation line without a header", __FILE__, __LINE__);
    // A folded line continues the header before it; a message's start
    // line cannot be folded.
    const char* next = line.next;
    bool folded = false;
    // A line of nothing but blanks also counts as a continuation; only a truly empty line ends the
    // headers.
    while (next < end && isBlank(*next)) {
      if (first && mode == Mode::Message) fail("continuation line without a header", __FILE__, __LINE__);
      const Line more = lineAt(next, end);
      // The first line is copied once, when its first fold turns up. "Subject: a" followed by "
      // b" becomes "Subject: a b".
      if (!folded) joined = Data(line.text);
      folded = true;
      joined += ' ';
      const std::string_view rest = trimmed(more.text);
      joined.append(rest.data(), rest.size());
      next = more.next;
    }
    const std::string_view text = folded ? joined.view() : line.text;
    p = next;
    checkNuls(text);
    if (first) {
      first = false;
      // False comes back only for a fragment without a start line; its first line is then taken as
      // a header below.
      if (message.takeStartLine(text, mode)) continue;
    }
    // An unfolded line lies in the wire buffer and can be referred to. A folded one lies in
    // `joined`, which the next fold overwrites, so its text must be copied.
    message.takeHeaderLine(text, !folded);
  }
  if (first) {
    if (mode == Mode::Fragment) return message;
    fail("no start line", __FILE__, __LINE__);
  }

  if (mode == Mode::Message) {
    message.checkWellFormed(bodyStart, end);
  } else if (bodyStart < end) {
    // A fragment's body is everything after the blank line; Content-Length is not consulted.
    message.rawBody_ = Text(std::string_view(bodyStart, static_cast<std::size_t>(end - bodyStart)));
  }
  return message;
}

// Builds a message from line positions the caller has already found. They are offsets, not
// pointers, so they still hold after `wire` has been moved. A header's span includes its folded
// lines and may include the final line end.
SipMessage SipMessage::parseFound(Data&& wire, Span startLine, std::span<const Span> headers, std::size_t bodyStart) {
  SipMessage message;
  message.wire_ = std::make_shared<const Data>(std::move(wire));
  const char* const base = message.wire_->data();
  const std::size_t size = message.wire_->size();
  const auto view = [base, size](Span span) {
    // Testing the start first keeps the subtraction from wrapping, and subtracting avoids an
    // overflow in at + length. With size 100, a span at 90 of length 20 fails because 20 > 10.
    if (span.at > size || span.length > size - span.at) fail("line outside the message", __FILE__, __LINE__);
    std::string_view text(base + span.at, span.length);
    // Without its line end.
    if (text.ends_with('\n')) text.remove_suffix(1);
    // Has to follow the LF test: the CR is the last byte only once the LF is gone.
    if (text.ends_with('\r')) text.remove_suffix(1);
    return text;
  };
  const std::string_view start = view(startLine);
  checkNuls(start);
  if (hasLineEnd(start)) fail("folded start line", __FILE__, __LINE__);
  message.takeStartLine(start, Mode::Message);
  Data joined;
  for (const Span span : headers) {
    const std::string_view line = view(span);
    if (line.empty() || isBlank(line.front())) fail("continuation line without a header", __FILE__, __LINE__);
    const LineFacts facts = factsOf(line);
    if (!facts.lineEnd) {
      if (facts.nul && !nulsOnlyInQuotedPairs(line)) fail("NUL byte in the header section", __FILE__, __LINE__);
      // The colon from factsOf is passed on to spare a second search, and the text may be referred
      // to because it lies in the wire buffer.
      message.takeHeaderLine(line, true, facts.colon);
      continue;
    }
    // A folded header: its lines joined with one blank, as parse joins them.
    joined = Data();
    const char* p = line.data();
    const char* const end = p + line.size();
    bool firstPart = true;
    while (p < end) {
      const Line part = lineAt(p, end);
      if (!firstPart) joined += ' ';
      const std::string_view piece = firstPart ? part.text : trimmed(part.text);
      joined.append(piece.data(), piece.size());
      firstPart = false;
      p = part.next;
    }
    checkNuls(joined.view());
    // The colon found earlier points into the unjoined line, so it is not passed here. The text is
    // copied because `joined` is reset for the next folded header.
    message.takeHeaderLine(joined.view(), false);
  }
  // A start equal to the size is accepted and means an empty body.
  if (bodyStart > size) fail("body outside the message", __FILE__, __LINE__);
  message.checkWellFormed(base + bodyStart, base + size);
  return message;
}

void SipMessage::checkNuls(std::string_view text) {
  // The quote-aware walk runs only when a NUL is present at all, which spares ordinary lines the
  // second pass.
  if (std::memchr(text.data(), '\0', text.size()) && !nulsOnlyInQuotedPairs(text))
    fail("NUL byte in the header section", __FILE__, __LINE__);
}

// Returns false only in fragment mode, for a line that looks like neither kind of start line. A
// line that looks right but does not parse throws instead.
bool SipMessage::takeStartLine(std::string_view text, Mode mode) {
  const bool looksLikeStatus = text.starts_with("SIP/") || text.starts_with("sip/");
  // The 8 is the length of " SIP/2.0" with its leading blank. "INVITE sip:a@b SIP/2.0" passes,
  // while "Subject: hi" does not and is left to be read as a header.
  const bool looksLikeRequest = !looksLikeStatus && text.find(':') != std::string_view::npos && text.size() > 8 &&
                                isEqualNoCase(text.substr(text.size() - 8), " SIP/2.0");
  if (looksLikeStatus) {
    ParseBuffer pb(text.data(), text.size(), "Status-Line");
    statusLine_.emplace().parse(pb);
    return true;
  }
  // A full message must open with a start line, so whatever is not a status line goes to the
  // request-line parser, which reports what is wrong with it.
  if (looksLikeRequest || mode == Mode::Message) {
    ParseBuffer pb(text.data(), text.size(), "Request-Line");
    requestLine_.emplace().parse(pb);
    return true;
  }
  return false;
}

// A null colon means the caller has not looked for it. `received` says whether the text lies in
// the wire buffer and may be referred to without a copy.
void SipMessage::takeHeaderLine(std::string_view text, bool received, const char* colon) {
  if (!colon) colon = static_cast<const char*>(std::memchr(text.data(), ':', text.size()));
  if (!colon) fail("header line without a colon: " + std::string(text.substr(0, 60)), __FILE__, __LINE__);
  // Trimming here accepts blanks before the colon, as in "Subject : hi"; a blank inside the name
  // fails the token check below.
  const std::string_view name = trimmed(std::string_view(text.data(), static_cast<std::size_t>(colon - text.data())));
  if (name.empty()) fail("header line without a name", __FILE__, __LINE__);
  for (char c : name)
    if (!isTokenChar(c)) fail("bad character in header name " + std::string(name.substr(0, 60)), __FILE__, __LINE__);
  const std::string_view value = text.substr(static_cast<std::size_t>(colon + 1 - text.data()));
  addValue(name, trimmed(value), received);
}

void SipMessage::checkWellFormed(const char* bodyStart, const char* end) {
  // A slot can exist and still hold no value, so both cases count as missing. Two values on one
  // line are caught as well, since count() splits lines.
  const auto once = [this](Headers::Type type) {
    const auto& s = known_[type];
    if (!s || s->count() == 0) fail("missing " + std::string(Headers::getName(type)), __FILE__, __LINE__);
    if (s->count() > 1) fail("more than one " + std::string(Headers::getName(type)), __FILE__, __LINE__);
  };
  once(Headers::To);
  once(Headers::From);
  once(Headers::CallID);
  once(Headers::CSeq);
  // The const reference selects the header() overload that throws on a missing header instead of
  // creating it. The results of the first three calls are dropped: they are made so that a
  // malformed value fails now and not at its first use.
  const SipMessage& self = *this;
  self.header(h_To);
  self.header(h_From);
  self.header(h_CallId);
  const CSeqCategory& cseq = self.header(h_CSeq);
  // Only the presence of a value is tested. Via is not parsed here, so a malformed one throws when
  // it is first read.
  if (!known_[Headers::Via] || !known_[Headers::Via]->hasValues()) fail("missing Via", __FILE__, __LINE__);
  if (isRequest() && cseq.unknownMethodName() != requestLine_->unknownMethodName())
    fail("CSeq method differs from the request method", __FILE__, __LINE__);

  const std::size_t available = static_cast<std::size_t>(end - bodyStart);
  std::size_t length = available;
  // Without Content-Length the body is all that is left. With 10 bytes left, a length of 4 keeps
  // the first 4 and drops 6, while 12 fails.
  if (const auto& s = known_[Headers::ContentLength]) {
    if (s->count() != 1) fail("more than one Content-Length", __FILE__, __LINE__);
    length = self.header(h_ContentLength).value();
    if (length > available) fail("Content-Length larger than the body", __FILE__, __LINE__);
  }
  rawBody_ = Text(std::string_view(bodyStart, length));
}

// A response takes its method from CSeq. A missing or malformed CSeq gives UNKNOWN instead of an
// exception, which can happen with fragments and with messages built by hand.
MethodTypes SipMessage::method() const {
  if (requestLine_) return requestLine_->method();
  const auto& s = known_[Headers::CSeq];
  if (!s || s->count() == 0) return UNKNOWN;
  try {
    return header(h_CSeq).method();
  } catch (const ParseException&) {
    return UNKNOWN;
  }
}

// On a message with neither start line this creates a request line and so makes it a request. A
// message that already has a status line throws, which keeps the two from existing together.
RequestLine& SipMessage::header(const H_RequestLine&) {
  if (!requestLine_ && !statusLine_) requestLine_.emplace();
  if (!requestLine_) throw ParseException("A response has no request line", __FILE__, __LINE__);
  return *requestLine_;
}

const RequestLine& SipMessage::header(const H_RequestLine&) const {
  if (!requestLine_) throw ParseException("Not a request", __FILE__, __LINE__);
  return *requestLine_;
}

StatusLine& SipMessage::header(const H_StatusLine&) {
  if (!requestLine_ && !statusLine_) statusLine_.emplace();
  if (!statusLine_) throw ParseException("A request has no status line", __FILE__, __LINE__);
  return *statusLine_;
}

const StatusLine& SipMessage::header(const H_StatusLine&) const {
  if (!statusLine_) throw ParseException("Not a response", __FILE__, __LINE__);
  return *statusLine_;
}

// Converts the slot on first use, even from a const method, so concurrent reads of one message
// need outside locking.
template <typename T>
ParserContainer<T>& SipMessage::parsed(HeaderSlot& s) const {
  if (!s.parsed) {
    auto container = std::make_unique<ParserContainer<T>>();
    s.forEachRawValue([&](std::string_view raw) { container->parseAndAppend(raw, s.name.view()); });
    // The slot changes only after every value has parsed. If one throws, the raw text is still
    // there and can be written out unchanged.
    s.parsed = std::move(container);
    s.raw.clear();
    s.rawAreLines = false;
  }
  // The cast is unchecked: it relies on each slot being asked for with the same T every time.
  // Header tags fix T for known headers, and extensions use StringCategory.
  return static_cast<ParserContainer<T>&>(*s.parsed);
}

SipMessage::HeaderSlot& SipMessage::slot(Headers::Type type) {
  auto& s = known_[type];
  // The slot takes its name from the table, not from the received line, and is written out under
  // that name.
  if (!s) s.emplace(Text(Headers::getName(type)));
  return *s;
}

template <typename H>
typename H::Type& SipMessage::header(const H&) {
  auto& values = parsed<typename H::ValueType>(slot(H::type));
  if constexpr (H::multi) {
    return values;
  } else {
    // Even a read through this overload adds a missing header with a default value. To look
    // without adding, call it on a const message.
    if (values.empty()) values.push_back(typename H::ValueType());
    return values.front();
  }
}

template <typename H>
const typename H::Type& SipMessage::header(const H&) const {
  auto& s = known_[H::type];
  if constexpr (H::multi) {
    static const typename H::Type none;
    return s ? parsed<typename H::ValueType>(*s) : none;
  } else {
    // The count is tested before front(), which needs at least one value.
    if (!s || s->count() == 0)
      throw ParseException("Missing header " + std::string(Headers::getName(H::type)), __FILE__, __LINE__);
    return parsed<typename H::ValueType>(*s).front();
  }
}

#define RESIP_INSTANTIATE_HEADER(Class, object, Enum, Value, Multi)    \
  template Class::Type& SipMessage::header<Class>(const Class&); \
  template const Class::Type& SipMessage::header<Class>(const Class&) const;
// The header() templates are defined in this file, so other files can link only to what is
// instantiated here. A header tag that is not in the list fails at link time.
RESIP_HEADER_LIST(RESIP_INSTANTIATE_HEADER)
#undef RESIP_INSTANTIATE_HEADER

const SipMessage::HeaderSlot* SipMessage::findExtension(std::string_view name) const {
  for (const auto& s : extensions_)
    if (isEqualNoCase(s.name.view(), name)) return &s;
  return nullptr;
}

bool SipMessage::exists(const ExtensionHeader& h) const { return findExtension(h.getName().view()) != nullptr; }

void SipMessage::remove(const ExtensionHeader& h) {
  std::erase_if(extensions_, [&h](const HeaderSlot& s) { return isEqualNoCase(s.name.view(), h.getName().view()); });
}

StringCategories& SipMessage::header(const ExtensionHeader& h) {
  auto* s = const_cast<HeaderSlot*>(findExtension(h.getName().view()));
  if (!s) s = &extensions_.emplace_back(Text(h.getName()));
  return parsed<StringCategory>(*s);
}

const StringCategories& SipMessage::header(const ExtensionHeader& h) const {
  static const StringCategories none;
  // The const_cast is there because a lookup may still have to turn the slot's raw text into its
  // parsed form.
  auto* s = const_cast<HeaderSlot*>(findExtension(h.getName().view()));
  return s ? parsed<StringCategory>(*s) : none;
}

// Passing false makes addValue copy the text, since the caller's data may not outlive the message.
void SipMessage::addHeader(const Data& name, const Data& value) { addValue(name.view(), value.view(), false); }

void SipMessage::addValue(std::string_view name, std::string_view value, bool received) {
  const Headers::Type type = Headers::getType(name);
  HeaderSlot* s = nullptr;
  if (type != Headers::UNKNOWN) {
    s = &slot(type);
  } else {
    s = const_cast<HeaderSlot*>(findExtension(name));
    if (!s) s = &extensions_.emplace_back(received ? Text(name) : Text(Data(name)));
  }
  const bool commas = Headers::isCommaTokenizing(type);
  // Once a slot is parsed, new values are parsed and appended at once, so a malformed one throws
  // here. In a raw slot the error waits until the header is read.
  if (s->parsed) {
    const auto add = [s](std::string_view v) { s->parsed->parseAndAppend(v, s->name.view()); };
    if (commas)
      forEachCommaValue(value, add);
    else
      add(value);
    return;
  }
  // A line with commas is kept whole; one without is its only value.
  if (commas) s->rawAreLines = true;
  s->raw.push_back(received ? Text(value) : Text(Data(value)));
}

bool SipMessage::hasHeaders() const {
  for (const auto& s : known_)
    if (s && s->hasValues()) return true;
  for (const auto& s : extensions_)
    if (s.hasValues()) return true;
  return false;
}

// Builds the contents on first use and returns null when there is no body. The message keeps
// ownership, so the pointer ends with the next setContents.
Contents* SipMessage::getContents() const {
  if (!contents_ && !rawBody_.view().empty()) {
    Mime type = OctetContents::getStaticType();
    if (known_[Headers::ContentType]) {
      try {
        type = header(h_ContentType);
      } catch (const ParseException&) {
        // A Content-Type that does not parse leaves the body readable as octets.
      }
    }
    const std::string_view body = rawBody_.view();
    contents_ = ContentsFactoryBase::create(type, HeaderFieldValue(body.data(), body.size()));
  }
  return contents_.get();
}

// Once a contents object exists the body comes from it, so changes made through getContents appear
// in the encoded message.
Data SipMessage::getRawBody() const { return contents_ ? contents_->getBodyData() : Data(rawBody_.view()); }

void SipMessage::setContents(std::unique_ptr<Contents> contents) {
  // If the raw body stayed, setting null contents would let the next getContents rebuild the old
  // body.
  rawBody_ = Text();
  contents_ = std::move(contents);
  if (contents_)
    header(h_ContentType) = contents_->getType();
  else
    remove(h_ContentType);
}

void SipMessage::setContents(const Contents* contents) { setContents(contents ? contents->clone() : nullptr); }

std::unique_ptr<Contents> SipMessage::releaseContents() {
  // Must come before the raw body is cleared, or a body nobody has read yet would be lost.
  getContents();
  rawBody_ = Text();
  remove(h_ContentType);
  return std::move(contents_);
}

// For sip:bob@h;method=BYE?Subject=hi the request goes to sip:bob@h with method BYE and gains a
// Subject. `target` must not be this request line's own URI: its parameters are read after they
// have been removed from the copy.
void SipMessage::mergeUri(const Uri& target) {
  RequestLine& line = header(h_RequestLine);
  line.uri() = target;
  line.uri().removeEmbedded();
  line.uri().remove(p_method);
  if (target.exists(p_method)) line.setMethodName(target.param(p_method));
  if (target.hasEmbedded()) mergeHeaders(target.embedded());
}

namespace {

// The headers of a peer's URI (a Refer-To) that must not steer our request
// (RFC 3261 19.1.5): they would change the dialog's identity, its route,
// where we say we are or what we say we can do, or describe a body that is
// never taken from the URI.
bool isMergeable(Headers::Type type) {
  switch (type) {
    case Headers::From:
    case Headers::To:
    case Headers::CallID:
    case Headers::CSeq:
    case Headers::Via:
    case Headers::RecordRoute:
    case Headers::Route:
    case Headers::Contact:
    case Headers::MaxForwards:
    case Headers::Allow:
    case Headers::Supported:
    case Headers::Require:
    case Headers::Accept:
    case Headers::AcceptEncoding:
    case Headers::AcceptLanguage:
    case Headers::UserAgent:
    case Headers::Server:
    case Headers::PAssertedIdentity:
    case Headers::AllowEvents:
    case Headers::ContentDisposition:
    case Headers::ContentTransferEncoding:
    case Headers::ContentId:
    case Headers::ContentType:
    case Headers::ContentLength:
      return false;
    // A header type added to the table later can be merged unless it is listed above.
    default:
      return true;
  }
}

// Accept-Contact, Accept-Resource-Priority and the like state our
// capabilities as much as Accept does; credentials, asserted identities and
// the proxies' requirements are never a peer's to give.
// A compact form the table does not know ("a" for Accept-Contact, "e" for
// Content-Encoding) would be read as its full header by the receiver.
bool isMergeableExtension(const Data& name) {
  // Lower case is used because header names ignore case. "X-Note" passes, while "P-Foo" and
  // "Accept-Contact" do not.
  const Data lower = Data(name).lowercase();
  return lower.size() > 1 && !lower.prefix("accept") && !lower.prefix("content-") && !lower.prefix("mime-") &&
         !lower.prefix("proxy-") && !lower.prefix("p-") && lower != "authorization";
}

// What a peer wrote into a URI is taken only as one well-formed header line:
// a name of token characters, a value without line breaks or NUL (which
// would add headers or a body of the peer's choosing to our request).
bool isSafeHeaderText(const Data& name, const Data& value) {
  static const std::string_view kTokenExtras = "-.!%*_+`'~";
  if (name.empty()) return false;
  for (const char c : std::string_view(name.c_str(), name.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && kTokenExtras.find(c) == std::string_view::npos) return false;
  }
  // The explicit length 3 is needed because the literal holds a NUL, at which a plain string_view
  // would stop and leave it out of the search.
  return std::string_view(value.c_str(), value.size()).find_first_of(std::string_view("\r\n\0", 3)) ==
         std::string_view::npos;
}

}  // namespace

void SipMessage::mergeHeaders(const SipMessage& fragment) {
  for (int i = 0; i < Headers::MAX_HEADERS; ++i) {
    const auto& from = fragment.known_[i];
    const auto type = static_cast<Headers::Type>(i);
    if (!from || !isMergeable(type)) continue;
    const Data name(from->name.view());
    const std::vector<Data> values = from->texts();
    // One bad value drops the whole known header. The test comes before the reset below, so a
    // rejected header does not cost us our own value.
    if (std::any_of(values.begin(), values.end(), [&](const Data& v) { return !isSafeHeaderText(name, v); })) {
      continue;
    }
    // A header that allows a single value is replaced; for the others the fragment's values are
    // added after ours.
    if (!Headers::isMulti(type)) known_[i].reset();
    for (const Data& value : values) addHeader(name, value);
  }
  for (const auto& from : fragment.extensions_) {
    const Data name(from.name.view());
    if (!isMergeableExtension(name)) continue;
    for (const Data& value : from.texts()) {
      // Extension values are judged one by one, so a bad value does not take its neighbours with
      // it.
      if (isSafeHeaderText(name, value)) addHeader(name, value);
    }
  }
}

// Known headers go out in enum order and extensions after them, so the received order between
// different headers is not kept. A stored Content-Length is not written; the length comes from
// `bodyForLength`, and null leaves the line out.
void SipMessage::encodeHeaders(std::ostream& out, const Data* bodyForLength) const {
  for (int i = 0; i < Headers::MAX_HEADERS; ++i) {
    if (i == Headers::ContentLength || i == Headers::ContentType) continue;
    if (known_[i]) known_[i]->encode(out);
  }
  for (const auto& s : extensions_) s.encode(out);
  // The contents object's own type wins over the stored header.
  if (contents_)
    out << "Content-Type: " << contents_->getType() << "\r\n";
  else if (known_[Headers::ContentType])
    known_[Headers::ContentType]->encode(out);
  if (bodyForLength) out << "Content-Length: " << bodyForLength->size() << "\r\n";
}

std::ostream& SipMessage::encode(std::ostream& out) const {
  if (requestLine_) requestLine_->encode(out) << "\r\n";
  if (statusLine_) statusLine_->encode(out) << "\r\n";
  // The body is rendered before the headers because its size goes into Content-Length.
  const Data body = getRawBody();
  encodeHeaders(out, &body);
  return out << "\r\n" << body;
}

std::ostream& SipMessage::encodeSipFrag(std::ostream& out) const {
  if (requestLine_) requestLine_->encode(out) << "\r\n";
  if (statusLine_) statusLine_->encode(out) << "\r\n";
  encodeHeaders(out, nullptr);
  const Data body = getRawBody();
  // The blank line is written only when a body follows, so a fragment holding just a status line
  // ends right after it.
  if (!body.empty()) out << "\r\n" << body;
  return out;
}

// Writes name=value pairs such as "Subject=hi&Priority=urgent", with one pair per value.
// `escapeText` has to escape '&' and '=', or a value could not be told from the separators.
void SipMessage::encodeEmbedded(std::ostream& out, Data (*escapeText)(const Data&)) const {
  bool first = true;
  const auto write = [&](const HeaderSlot& s) {
    for (const Data& value : s.texts()) {
      out << (first ? "" : "&") << escapeText(Data(s.name.view())) << '=' << escapeText(value);
      first = false;
    }
  };
  for (const auto& s : known_)
    if (s) write(*s);
  for (const auto& s : extensions_) write(s);
}

Data SipMessage::brief() const {
  std::ostringstream out;
  if (requestLine_)
    out << "SipReq: " << requestLine_->unknownMethodName() << ' ' << requestLine_->uri();
  else if (statusLine_)
    out << "SipResp: " << statusLine_->responseCode() << ' ' << statusLine_->reason();
  else
    out << "SipFrag";
  try {
    // Reading CSeq may parse it for the first time and throw. What is already written stays, so
    // the text then ends in " cseq= (malformed)".
    if (exists(h_CSeq)) out << " cseq=" << header(h_CSeq);
    if (exists(h_CallId)) out << " callid=" << header(h_CallId).value();
  } catch (const ParseException&) {
    out << " (malformed)";
  }
  return Data(std::move(out).str());
}

std::ostream& operator<<(std::ostream& out, const SipMessage& message) { return message.encode(out); }

}  // namespace resip
