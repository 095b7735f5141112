/*
 * Turns an SDP body into a Session with its media and writes it back. parse() walks the lines in
 * order; once an m= line has appeared, the i=, c=, b= and a= lines belong to the latest medium
 * instead of the session. A medium's formats and attributes are held back until the next m= line
 * or the end, when finishMedium() sorts them out, because a codec is put together from several
 * lines. Media point back to their session to inherit its connection, so copying and assigning
 * have to renew those pointers.
 */
#include "resip/sdp_contents.h"

#include <cctype>
#include <charconv>
#include <map>
#include <ostream>
#include <string_view>

#include "resip/parse_buffer.h"
#include "resip/parse_exception.h"

namespace resip {
namespace {

using Session = SdpContents::Session;

// Quotes at most 60 characters of the line, which bounds the message for a long one.
[[noreturn]] void fail(const std::string& why, std::string_view line) {
  throw ParseException("Malformed SDP: " + why + " in '" + std::string(line.substr(0, 60)) + "'", __FILE__, __LINE__);
}

// A run of blanks counts as one separator and gives no empty field. The fields are views into
// `text` and stay valid only as long as its bytes do.
std::vector<std::string_view> splitBlanks(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    const std::size_t start = p;
    while (p < text.size() && text[p] != ' ') ++p;
    if (p > start) fields.push_back(text.substr(start, p - start));
  }
  return fields;
}

template <typename N>
bool toNumber(std::string_view text, N& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: for "12x" from_chars stores 12 and reports no error, but `end`
  // stops at the x. So `value` may have changed even when the result is false.
  return error == std::errc() && end == text.data() + text.size();
}

template <typename N>
N number(std::string_view text, std::string_view line) {
  N value{};
  if (!toNumber(text, value)) fail("expected a number", line);
  return value;
}

SdpContents::AddrType addrType(std::string_view text, std::string_view line) {
  if (text == "IP4") return SdpContents::IP4;
  if (text == "IP6") return SdpContents::IP6;
  fail("unknown address type", line);
}

const char* addrTypeName(SdpContents::AddrType type) { return type == SdpContents::IP6 ? "IP6" : "IP4"; }

// The number is the key, as names repeat: 5 and 6 are both DVI4, at 8000 and 16000.
struct StaticPayload {
  int type;
  const char* name;
  unsigned long rate;
};

// RFC 3551's static payload types: their codecs need no a=rtpmap.
constexpr StaticPayload kStaticPayloads[] = {
    {0, "PCMU", 8000},   {3, "GSM", 8000},    {4, "G723", 8000},   {5, "DVI4", 8000},    {6, "DVI4", 16000},
    {7, "LPC", 8000},    {8, "PCMA", 8000},   {9, "G722", 8000},   {10, "L16", 44100},   {11, "L16", 44100},
    {12, "QCELP", 8000}, {13, "CN", 8000},    {14, "MPA", 90000},  {15, "G728", 8000},   {16, "DVI4", 11025},
    {17, "DVI4", 22050}, {18, "G729", 8000},  {25, "CelB", 90000}, {26, "JPEG", 90000},  {28, "nv", 90000},
    {31, "H261", 90000}, {32, "MPV", 90000},  {33, "MP2T", 90000}, {34, "H263", 90000},
};

// What the a=rtpmap and a=fmtp lines of one medium say, until its m line
// is complete.
struct PendingCodecs {
  // Both maps are keyed by payload type, so a medium's a=rtpmap and a=fmtp lines may come in
  // either order.
  std::map<int, Session::Codec> rtpmaps;
  std::map<int, Data> fmtps;
};

// Decides for a whole medium whether its formats are codecs or plain words, stores them and the
// held-back attributes accordingly, and empties the three collections for the next medium.
void finishMedium(Session::Medium& medium, PendingCodecs& pending, std::list<Data>& formats,
                  std::vector<std::pair<Data, Data>>& deferred) {
  const bool rtp = medium.protocol().view().find("RTP") != std::string_view::npos;
  // A single format that is not a number from 0 to 127 switches the whole medium to plain formats,
  // with its attributes kept as they came, rtpmap and fmtp included.
  bool numeric = rtp;
  for (const Data& f : formats) {
    int pt = 0;
    if (!toNumber(f.view(), pt) || pt < 0 || pt > 127) numeric = false;
  }
  if (numeric) {
    for (const Data& f : formats) {
      int pt = 0;
      toNumber(f.view(), pt);
      Session::Codec codec;
      // An a=rtpmap line wins over the static table, even for a number the table knows.
      if (auto it = pending.rtpmaps.find(pt); it != pending.rtpmaps.end()) {
        codec = it->second;
      } else {
        for (const auto& s : kStaticPayloads)
          if (s.type == pt) codec = Session::Codec(s.name, pt, s.rate);
        // Also covers a number found in neither place, such as 96 without a=rtpmap: its codec
        // still carries 96 for the m= line.
        codec.payloadType() = pt;
      }
      if (auto it = pending.fmtps.find(pt); it != pending.fmtps.end()) codec.parameters() = it->second;
      medium.addCodec(codec);
    }
    // encodeParsed() writes rtpmap and fmtp lines from the codecs, so keeping them as attributes
    // as well would write them twice.
    for (auto& [key, value] : deferred)
      if (key != "rtpmap" && key != "fmtp") medium.addAttribute(key, value);
  } else {
    for (const Data& f : formats) medium.addFormat(f);
    for (auto& [key, value] : deferred) medium.addAttribute(key, value);
  }
  pending = PendingCodecs();
  formats.clear();
  deferred.clear();
}

}  // namespace

const SdpContents SdpContents::Empty;

const Mime& SdpContents::getStaticType() {
  // A local static is built on first use, which lets the constructor of Empty call this while
  // static objects are still being initialised.
  static const Mime type("application", "sdp");
  return type;
}

Session::Origin::Origin(const Data& user, std::uint64_t sessionId, std::uint64_t version, AddrType addrType,
                        const Data& address)
    : user_(user), sessionId_(sessionId), version_(version), addrType_(addrType), address_(address) {}

void Session::Origin::setAddress(const Data& address, AddrType addrType) {
  address_ = address;
  addrType_ = addrType;
}

Session::Connection::Connection(AddrType addrType, const Data& address, unsigned long ttl)
    : addrType_(addrType), address_(address), ttl_(ttl) {}

void Session::Connection::setAddress(const Data& address, AddrType addrType) {
  address_ = address;
  addrType_ = addrType;
}

Session::Codec::Codec(const Data& name, unsigned long rate, const Data& parameters, const Data& encodingParameters)
    : name_(name), rate_(rate), parameters_(parameters), encodingParameters_(encodingParameters) {}

Session::Codec::Codec(const Data& name, int payloadType, unsigned long rate)
    : name_(name), rate_(rate), payloadType_(payloadType) {}

// Payload type and fmtp parameters take no part, so one codec matches under different numbers. A
// missing channel count means one: PCMU/8000 equals pcmu/8000/1 but not PCMU/8000/2.
bool operator==(const Session::Codec& a, const Session::Codec& b) {
  const auto channels = [](const Data& d) { return d.empty() ? Data("1") : d; };
  return a.name_.isEqualNoCase(b.name_) && a.rate_ == b.rate_ &&
         channels(a.encodingParameters_) == channels(b.encodingParameters_);
}

bool Session::Attributes::exists(const Data& key) const {
  for (const auto& item : items_)
    if (item.first == key) return true;
  return false;
}

// A key may occur several times; its values come in stored order, and an unknown key gives an
// empty list.
std::list<Data> Session::Attributes::getValues(const Data& key) const {
  std::list<Data> values;
  for (const auto& item : items_)
    if (item.first == key) values.push_back(item.second);
  return values;
}

void Session::Attributes::clearAttribute(const Data& key) {
  std::erase_if(items_, [&key](const auto& item) { return item.first == key; });
}

void Session::Attributes::addAttribute(const Data& key, const Data& value) { items_.emplace_back(key, value); }

Session::Medium::Medium(const Data& name, unsigned long port, unsigned long multicast, const Data& protocol)
    : name_(name), port_(port), multicast_(multicast), protocol_(protocol) {}

// The other medium's session_ is not taken over, since the copy may end up in another session or
// outlive the first. addMedium() and relink() set the pointer.
Session::Medium::Medium(const Medium& other)
    : Attributes(other),
      name_(other.name_),
      port_(other.port_),
      multicast_(other.multicast_),
      protocol_(other.protocol_),
      information_(other.information_),
      formats_(other.formats_),
      codecs_(other.codecs_),
      connections_(other.connections_),
      bandwidths_(other.bandwidths_) {}

Session::Medium& Session::Medium::operator=(const Medium& other) {
  if (this != &other) {
    // Assignment replaces the content but not the place of this medium, so its own session_ is
    // saved and put back afterwards.
    const Session* session = session_;
    Medium copy(other);
    *this = std::move(copy);
    session_ = session;
  }
  return *this;
}

// A medium's own c= lines replace the session's connection, which is returned only when there are
// none. With neither, the list is empty.
std::list<Session::Connection> Session::Medium::getConnections() const {
  if (!connections_.empty() || !session_ || !session_->isConnection()) return connections_;
  return {session_->connection()};
}

Session::Session(const Session& other)
    : version_(other.version_),
      origin_(other.origin_),
      name_(other.name_),
      information_(other.information_),
      uri_(other.uri_),
      emails_(other.emails_),
      phones_(other.phones_),
      connection_(other.connection_),
      bandwidths_(other.bandwidths_),
      times_(other.times_),
      attributes_(other.attributes_),
      media_(other.media_) {
  // The copied media must refer to this session; without this, getConnections() on them could not
  // fall back to its connection.
  relink();
}

Session& Session::operator=(const Session& other) {
  if (this != &other) {
    // If copying `other` throws, this session is still untouched.
    Session copy(other);
    version_ = copy.version_;
    origin_ = copy.origin_;
    name_ = copy.name_;
    information_ = copy.information_;
    uri_ = copy.uri_;
    emails_ = copy.emails_;
    phones_ = copy.phones_;
    connection_ = copy.connection_;
    bandwidths_ = copy.bandwidths_;
    times_ = copy.times_;
    attributes_ = copy.attributes_;
    media_ = std::move(copy.media_);
    // The media come from the local copy, which is about to be destroyed, so they have to be
    // pointed at this session.
    relink();
  }
  return *this;
}

void Session::relink() {
  for (auto& medium : media_) medium.session_ = this;
}

void Session::addMedium(const Medium& medium) {
  media_.push_back(medium);
  // Set on the stored element; the caller's medium is not attached to the session.
  media_.back().session_ = this;
}

SdpContents::SdpContents() : Contents(getStaticType()) {}

SdpContents::SdpContents(const HeaderFieldValue& raw, const Mime& type) : Contents(raw, type) {}

std::unique_ptr<Contents> SdpContents::clone() const { return std::make_unique<SdpContents>(*this); }

// The raw constructor leaves session_ unfilled until parse() runs, so both accessors call
// checkParsed() first.
SdpContents::Session& SdpContents::session() {
  checkParsed();
  return session_;
}

const SdpContents::Session& SdpContents::session() const {
  checkParsed();
  return session_;
}

void SdpContents::parse(ParseBuffer& pb) {
  // The rest of the body is read through this view, and the buffer is moved to its end at once.
  // Errors therefore come from the local fail(), which quotes the line, and not from pb.
  const std::string_view text(pb.position(), static_cast<std::size_t>(pb.end() - pb.position()));
  pb.skipToEnd();
  Session& s = session_;
  // Clears what session_ held before, since many cases below append to lists.
  s = Session();
  Session::Medium* medium = nullptr;
  PendingCodecs pending;
  std::list<Data> formats;
  std::vector<std::pair<Data, Data>> attributes;
  bool first = true;

  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t end = text.find('\n', p);
    // A last line without a line break still counts. Together with the removal of a trailing CR
    // below, this accepts both LF and CRLF bodies.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(p, end - p);
    // After an unterminated last line p is one past the size, which also ends the loop.
    p = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are passed over before the v= check, so they may even precede the first line.
    if (line.empty()) continue;
    if (line.size() < 2 || line[1] != '=') fail("expected 'x='", line);
    const char type = line[0];
    const std::string_view value = line.substr(2);
    if (first && type != 'v') fail("the first line must be v=", line);
    first = false;

    switch (type) {
      case 'v':
        s.version_ = number<int>(value, line);
        break;
      case 'o': {
        const auto f = splitBlanks(value);
        if (f.size() != 6 || f[3] != "IN") fail("expected six origin fields", line);
        s.origin_ = Session::Origin(Data(f[0]), number<std::uint64_t>(f[1], line), number<std::uint64_t>(f[2], line),
                                    addrType(f[4], line), Data(f[5]));
        break;
      }
      case 's':
        s.name_ = Data(value);
        break;
      case 'i':
        (medium ? medium->information_ : s.information_) = Data(value);
        break;
      case 'u':
        s.uri_ = Data(value);
        break;
      case 'e':
        s.emails_.emplace_back(value);
        break;
      case 'p':
        s.phones_.emplace_back(value);
        break;
      case 'c': {
        const auto f = splitBlanks(value);
        if (f.size() != 3 || f[0] != "IN") fail("expected three connection fields", line);
        // An address followed by /127/3 is cut at the first slash, and ttl becomes 127. Without a
        // slash ttl stays 0, and encodeParsed() then writes none.
        const std::string_view address = f[2].substr(0, f[2].find('/'));
        unsigned long ttl = 0;
        if (address.size() < f[2].size()) {
          std::string_view rest = f[2].substr(address.size() + 1);
          ttl = number<unsigned long>(rest.substr(0, rest.find('/')), line);
        }
        const Session::Connection connection(addrType(f[1], line), Data(address), ttl);
        if (medium)
          medium->addConnection(connection);
        else
          s.connection_ = connection;
        break;
      }
      case 'b':
        (medium ? medium->bandwidths_ : s.bandwidths_).emplace_back(value);
        break;
      case 't': {
        const auto f = splitBlanks(value);
        if (f.size() != 2) fail("expected start and stop time", line);
        s.addTime(number<std::uint64_t>(f[0], line), number<std::uint64_t>(f[1], line));
        break;
      }
      case 'm': {
        // The previous medium has to be completed before addMedium() below, while `medium` still
        // points at it and the collections hold only its lines.
        if (medium) finishMedium(*medium, pending, formats, attributes);
        const auto f = splitBlanks(value);
        if (f.size() < 3) fail("expected media, port and protocol", line);
        const std::string_view port = f[1].substr(0, f[1].find('/'));
        // "49170/2" gives port 49170 and count 2. Without a slash the count is 1, which
        // encodeParsed() leaves out.
        unsigned long count = 1;
        if (port.size() < f[1].size()) count = number<unsigned long>(f[1].substr(port.size() + 1), line);
        s.addMedium(Session::Medium(Data(f[0]), number<unsigned long>(port, line), count, Data(f[2])));
        // Fetched anew after each addMedium(), which stores a copy: later lines must reach that
        // copy and not the temporary.
        medium = &s.media_.back();
        // The fields from the fourth on are formats. They stay text here, as finishMedium() judges
        // them together.
        for (std::size_t i = 3; i < f.size(); ++i) formats.emplace_back(f[i]);
        break;
      }
      case 'a': {
        const std::size_t colon = value.find(':');
        // Without a colon, as in a=sendrecv, substr(0, npos) makes the whole text the key, and the
        // value is empty.
        const Data key(value.substr(0, colon));
        const Data attribute = colon == std::string_view::npos ? Data() : Data(value.substr(colon + 1));
        if (!medium) {
          s.addAttribute(key, attribute);
          break;
        }
        // Held back even for rtpmap and fmtp, because a medium that turns out to have plain
        // formats keeps them as ordinary attributes. What follows only gathers codec data in
        // addition, so a break below does not lose the line at this point.
        attributes.emplace_back(key, attribute);
        const std::string_view v = attribute.view();
        const std::size_t blank = v.find(' ');
        int pt = -1;
        // Codec data starts with a payload type and a blank; an attribute such as ptime:20 has no
        // blank and ends here.
        if (blank == std::string_view::npos || !toNumber(v.substr(0, blank), pt)) break;
        const std::string_view rest = v.substr(blank + 1);
        if (key == "rtpmap") {
          const std::size_t slash = rest.find('/');
          if (slash == std::string_view::npos) break;
          // For "rtpmap:96 opus/48000/2" pt is 96, rest is "opus/48000/2" and this is "48000/2",
          // so the name is opus, the rate 48000 and the encoding parameters "2". With "PCMU/8000"
          // there is no second slash, and they are left unset.
          const std::string_view rateAndChannels = rest.substr(slash + 1);
          const std::size_t slash2 = rateAndChannels.find('/');
          unsigned long rate = 0;
          if (!toNumber(rateAndChannels.substr(0, slash2), rate)) break;
          Session::Codec codec(Data(rest.substr(0, slash)), pt, rate);
          if (slash2 != std::string_view::npos) codec.encodingParameters() = Data(rateAndChannels.substr(slash2 + 1));
          // emplace keeps the first entry when a payload type is mapped twice.
          pending.rtpmaps.emplace(pt, codec);
        } else if (key == "fmtp") {
          pending.fmtps.emplace(pt, Data(rest));
        }
        break;
      }
      default:
        break;  // r, z, k and unknown types
    }
  }
  // Still true only if no line had any content, for example in a body made of line breaks.
  if (first) fail("empty body", text);
  // No m= line follows the last medium, so it is completed here; otherwise its formats and
  // attributes would be lost.
  if (medium) finishMedium(*medium, pending, formats, attributes);
}

// Writes the lines in the fixed order that SDP demands, whatever order they were read in. Optional
// lines are left out when their value is empty.
std::ostream& SdpContents::encodeParsed(std::ostream& out) const {
  const Session& s = session_;
  const auto connection = [&out](const Session::Connection& c) {
    out << "c=IN " << addrTypeName(c.getAddressType()) << ' ' << c.getAddress();
    if (c.ttl() != 0) out << '/' << c.ttl();
    out << "\r\n";
  };
  const auto attribute = [&out](const std::pair<Data, Data>& a) {
    out << "a=" << a.first;
    // An attribute with an empty value is written as a bare key, without the colon.
    if (!a.second.empty()) out << ':' << a.second;
    out << "\r\n";
  };
  out << "v=" << s.version_ << "\r\n";
  out << "o=" << s.origin_.user() << ' ' << s.origin_.getSessionId() << ' ' << s.origin_.getVersion() << " IN "
      << addrTypeName(s.origin_.getAddressType()) << ' ' << s.origin_.getAddress() << "\r\n";
  out << "s=" << s.name_ << "\r\n";
  if (!s.information_.empty()) out << "i=" << s.information_ << "\r\n";
  if (!s.uri_.empty()) out << "u=" << s.uri_ << "\r\n";
  for (const Data& e : s.emails_) out << "e=" << e << "\r\n";
  for (const Data& phone : s.phones_) out << "p=" << phone << "\r\n";
  if (s.isConnection()) connection(s.connection_);
  for (const Data& b : s.bandwidths_) out << "b=" << b << "\r\n";
  for (const auto& t : s.times_) out << "t=" << t.getStart() << ' ' << t.getStop() << "\r\n";
  for (const auto& a : s.attributes_.items()) attribute(a);
  for (const auto& m : s.media_) {
    out << "m=" << m.name_ << ' ' << m.port_;
    if (m.multicast_ > 1) out << '/' << m.multicast_;
    out << ' ' << m.protocol_;
    // finishMedium() stores a medium's formats either as codecs or as plain words; if a medium
    // holds both, the codecs decide what the m= line lists.
    if (!m.codecs_.empty())
      for (const auto& codec : m.codecs_) out << ' ' << codec.payloadType();
    else
      for (const Data& f : m.formats_) out << ' ' << f;
    out << "\r\n";
    if (!m.information_.empty()) out << "i=" << m.information_ << "\r\n";
    for (const auto& c : m.connections_) connection(c);
    for (const Data& b : m.bandwidths_) out << "b=" << b << "\r\n";
    for (const auto& codec : m.codecs_) {
      // A codec without a name has nothing to map, so its number on the m= line stands alone; its
      // fmtp line below does not depend on the name.
      if (!codec.getName().empty()) {
        out << "a=rtpmap:" << codec.payloadType() << ' ' << codec.getName() << '/' << codec.getRate();
        if (!codec.encodingParameters().empty()) out << '/' << codec.encodingParameters();
        out << "\r\n";
      }
      if (!codec.parameters().empty()) out << "a=fmtp:" << codec.payloadType() << ' ' << codec.parameters() << "\r\n";
    }
    for (const auto& a : m.items()) attribute(a);
  }
  return out;
}

}  // namespace resip
