#include "resip/sofia_message.h"

#include <netdb.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su_alloc.h>

#include <array>
#include <optional>
#include <span>
#include <sstream>
#include <vector>
#include <string>

#include "resip/parse_exception.h"
#include "resip/sip_message.h"

namespace resip::sofia {
namespace {

// A sofia allocation home for the duration of one conversion.
class Home {
 public:
  Home() { su_home_init(home_); }
  ~Home() { su_home_deinit(home_); }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  su_home_t* get() { return home_; }

 private:
  su_home_t home_[1] = {SU_HOME_INIT(home_)};
};

Tuple sourceOf(msg_t* msg) {
  const su_addrinfo_t* ai = msg_addrinfo(msg);
  if (!ai || !ai->ai_addr || ai->ai_addrlen == 0) return Tuple();
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen), host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return Tuple();
  return Tuple(host, Data(port).convertInt(), ai->ai_protocol == IPPROTO_UDP ? UDP : TCP);
}

// The start line as sofia read it, its parts one blank apart: sofia takes
// one with extra blanks between them, which the program's stricter reader
// would refuse. Not taken when the received text is not at hand or its parts
// are not plain, or when line ends came before the line: sofia then keeps
// the line from its first line end on, cut short by as many characters, and
// only what it parsed (the stack mends the cut) tells the line. Appended
// to `out`; false, with nothing appended, when it is not taken.
bool appendStartLine(const msg_header_t* h, bool request, std::string& out) {
  if (!h->sh_data || h->sh_len == 0) return false;
  std::string_view text(static_cast<const char*>(h->sh_data), h->sh_len);
  if (text.front() == '\r' || text.front() == '\n') return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto skipBlanks = [&] {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  };
  const auto word = [&] {
    skipBlanks();
    std::size_t n = 0;
    while (n < text.size() && !blank(text[n])) ++n;
    const std::string_view w = text.substr(0, n);
    text.remove_prefix(n);
    return w;
  };
  const std::string_view first = word();
  const std::string_view second = word();
  std::string_view third;
  if (request) {
    third = word();
    skipBlanks();
    if (first.empty() || second.empty() || third.empty() || !text.empty()) return false;
  } else {
    skipBlanks();
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    third = text;  // the reason phrase, blanks inside it kept
    if (first.empty() || second.empty()) return false;
  }
  out.append(first).append(1, ' ').append(second).append(1, ' ').append(third).append("\r\n");
  return true;
}

// The program's message from sofia's, parsed once: sofia has found the start
// line, each header and the body, so their bytes are copied into one text in
// sofia's order and handed on with where each lies, and no line is looked
// for again. Each header is as it arrived where sofia kept it (the stack asks
// it to, kReceiveFlags), written by sofia where it has not (a header it made
// or changed, or a message parsed without the flag). A header sofia could
// not parse is left out, as sofia leaves it out of the message it hands on.
SipMessage messageOf(msg_t* msg) {
  // Headers sofia added to its message object join the chain of headers in
  // the order they are sent.
  if (msg_serialize(msg, nullptr) < 0) throw ParseException("Sofia could not order the message", __FILE__, __LINE__);
  msg_header_t** chain = msg_chain_head(msg);
  const sip_t* sip = sip_object(msg);
  if (!chain || !*chain || !sip) {
    Home home;
    std::size_t length = 0;
    const char* text = msg_as_string(home.get(), msg, nullptr, 0, &length);
    if (!text) throw ParseException("Sofia could not write the message", __FILE__, __LINE__);
    return SipMessage::parse(Data(std::string(text, length)));
  }
  const msg_header_t* requestLine = reinterpret_cast<const msg_header_t*>(sip->sip_request);
  const msg_header_t* statusLine = reinterpret_cast<const msg_header_t*>(sip->sip_status);
  // Known by being the message's, as the start line is: the stack reads
  // messages with classes of its own.
  const msg_header_t* separator = reinterpret_cast<const msg_header_t*>(sip->sip_separator);
  const msg_header_t* payload = reinterpret_cast<const msg_header_t*>(sip->sip_payload);
  std::size_t size = 0;
  std::size_t count = 0;
  for (const msg_header_t* h = *chain; h; h = h->sh_succ) {
    if (h->sh_class == sip_error_class) continue;
    ++count;
    if (h->sh_data) {
      size += h->sh_len;
    } else {
      const issize_t needed = msg_header_e(nullptr, 0, h, 0);
      if (needed > 0) size += static_cast<std::size_t>(needed);
    }
  }
  std::string text;
  text.reserve(size + 2);
  std::optional<SipMessage::Span> start;
  // Where each header lies; on the stack for a message of usual size.
  constexpr std::size_t kOnStack = 48;
  std::array<SipMessage::Span, kOnStack> spansOnStack;
  std::vector<SipMessage::Span> spansOnHeap(count > kOnStack ? count : 0);
  SipMessage::Span* const spans = count > kOnStack ? spansOnHeap.data() : spansOnStack.data();
  std::size_t headers = 0;
  std::optional<std::size_t> bodyStart;
  for (const msg_header_t* h = *chain; h; h = h->sh_succ) {
    if (h->sh_class == sip_error_class) continue;
    const std::size_t at = text.size();
    const bool isStart = h == requestLine || h == statusLine;
    const bool received = isStart ? appendStartLine(h, h == requestLine, text) : h->sh_data != nullptr;
    if (received && !isStart) {
      text.append(static_cast<const char*>(h->sh_data), h->sh_len);
    } else if (!received) {
      const issize_t needed = msg_header_e(nullptr, 0, h, 0);
      if (needed <= 0) continue;
      // sofia ends what it writes with a NUL.
      text.resize(at + static_cast<std::size_t>(needed) + 1);
      const issize_t written = msg_header_e(text.data() + at, needed + 1, h, 0);
      text.resize(at + static_cast<std::size_t>(written > 0 && written <= needed ? written : 0));
    }
    const SipMessage::Span span{at, text.size() - at};
    if (isStart) {
      start = span;
    } else if (h == separator) {
      if (!bodyStart) bodyStart = text.size();
    } else if (h == payload) {
      if (!bodyStart) bodyStart = at;
    } else if (!bodyStart && span.length > 0) {
      spans[headers++] = span;
    }
  }
  if (!start) throw ParseException("Malformed SIP message: no start line", __FILE__, __LINE__);
  const std::size_t body = bodyStart.value_or(text.size());
  return SipMessage::parseFound(Data(std::move(text)), *start, std::span(spans, headers), body);
}

}  // namespace

const unsigned kReceiveFlags = MSG_DO_CANONIC | MSG_DO_EXTRACT_COPY;

// The flag nta sets on the responses it makes itself (its NTA_INTERNAL_MSG,
// which its public headers do not name): a request it could not send, or
// one left unanswered, gets one of those instead of a peer's.
const unsigned kInternalFlag = 1u << 15;

void MsgDeleter::operator()(msg_s* msg) const { msg_destroy(msg); }

SipMessage fromSofia(msg_s* msg) {
  if (!msg) throw ParseException("No sofia message", __FILE__, __LINE__);
  SipMessage message = messageOf(msg);
  message.setSource(sourceOf(msg));
  message.setLocallyGenerated(msg_get_flags(msg, kInternalFlag) != 0);
  return message;
}

MsgPtr toSofia(const SipMessage& message) {
  std::ostringstream out;
  message.encode(out);
  const std::string text = out.str();
  MsgPtr msg(msg_make(sip_default_mclass(), 0, text.data(), static_cast<ssize_t>(text.size())));
  if (!msg || msg_has_error(msg.get()) || !sip_object(msg.get()))
    throw ParseException("Sofia refused the message: " + message.brief().str(), __FILE__, __LINE__);
  return msg;
}

}  // namespace resip::sofia
