#include "resip/stack/sip_message_class.h"

#include <sofia-sip/bnf.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/msg_buffer.h>
#include <sofia-sip/msg_mclass.h>
#include <sofia-sip/msg_parser.h>
#include <sofia-sip/sip_hclasses.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_parser.h>
#include <sofia-sip/su_string.h>
#include <sofia-sip/url.h>

#include <cstring>
#include <string_view>

#include "resip/stack/inbound_connections.h"
#include "resip/stack/unreadable_streams.h"

namespace resip {
namespace sofia {

namespace {

// A method name sofia's own reading refuses (it takes only URL characters
// in a name it does not know) is a method it does not know when the whole
// of it is a token of RFC 3261: letters, digits and - . ! % * _ + ` ' ~.
bool TakeUnknownMethod(char* name, sip_method_t& method, const char*& methodName) {
  if (!*name || name[span_token(name)]) return false;
  method = sip_method_unknown;
  methodName = name;
  return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A stream receiver ignores line ends before a start line (RFC 3261 7.5:
// a peer's keep-alives, a pong). sofia skips them when it looks for the
// line, but then hands the parser the line from its first line end on,
// cut by as many characters as it skipped: "\r\nOPTIONS sip:a SIP/2" for
// "OPTIONS sip:a SIP/2.0". The line is moved back into place, and `lost`
// (the `skipped` last characters of it, which sofia overwrote) is what
// they must have been; false when that cannot be told (more line ends than
// `lost` covers, or a visible part that does not end as it must).
bool RepairCutLine(char* s, std::size_t length, std::size_t skipped, std::string_view lost) {
  if (skipped > length || lost.size() < skipped) return false;
  const std::string_view kept = lost.substr(0, lost.size() - skipped);
  const std::string_view visible(s + skipped, length - skipped);
  if (visible.size() < kept.size() || visible.substr(visible.size() - kept.size()) != kept) return false;
  std::memmove(s, s + skipped, length - skipped);
  std::memcpy(s + length - skipped, lost.data() + kept.size(), skipped);
  s[length] = '\0';
  return true;
}

std::size_t LeadingLineEnds(const char* s, std::size_t length) {
  std::size_t n = 0;
  while (n < length && IsLineEnd(s[n])) ++n;
  return n;
}

// sofia reads a message's header section as C strings: a NUL in it ends
// what sofia sees, and sofia waits for the rest of a message that already
// came, answering nothing and reading nothing more on that connection
// (until the peer closes it). A quoted pair may hold a NUL (a display name
// "bob\<NUL>"), which has no use in SIP's text: it is read as a blank, as
// CR and LF in quoted strings are, and the request is then served like any
// other. A NUL anywhere else makes the message unreadable: false.
// Only the bytes received so far are looked at (a NUL that comes later
// leaves the message to the connection's silence bound). sofia hands the
// parsers copies of the lines; the message's buffer still holds what came,
// from the start line on.
bool MendNuls(msg_t* msg) {
  char* const data = static_cast<char*>(msg_buf_committed_data(msg));
  const usize_t size = msg_buf_committed(msg);
  if (!data) return true;
  char* const end = data + size;
  char* p = data;
  // Past the line ends before the start line, and the start line.
  while (p < end && IsLineEnd(*p)) ++p;
  while (p < end && *p != '\n') ++p;
  if (p < end) ++p;
  bool quoted = false;
  bool emptyLine = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '\n') {
      if (emptyLine) return true;  // the header section ends here
      emptyLine = true;
      quoted = false;
      continue;
    }
    if (c != '\r') emptyLine = false;
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && quoted && p + 1 < end) {
      if (p[1] == '\0') p[1] = ' ';
      ++p;
    } else if (c == '\0') {
      return false;
    }
  }
  return true;
}

// What a request line sofia cut ends with: the version after one blank. A
// request after more line ends than that (up to three CR LF pairs are
// taken) cannot be told and is unreadable; its stream is closed. Line ends
// between two messages that arrive together never get here (ExtractBody).
constexpr std::string_view kRequestLineEnd = " SIP/2.0";
constexpr std::size_t kMaxLeadingLineEnds = 6;

// sofia's request-line parser, with methods read as above and line ends
// before the line ignored.
issize_t ParseRequestLine(su_home_t* home, msg_header_t* h, char* s, isize_t slen) {
  auto* rq = reinterpret_cast<sip_request_t*>(h);
  const std::size_t length = static_cast<std::size_t>(slen);
  if (!MendNuls(reinterpret_cast<msg_t*>(home))) return -1;
  if (const std::size_t skipped = LeadingLineEnds(s, length)) {
    if (skipped > kMaxLeadingLineEnds || !RepairCutLine(s, length, skipped, kRequestLineEnd)) return -1;
  }
  char* uri = nullptr;
  char* version = nullptr;
  // Splits the line at its white space; `s` is the method from then on.
  if (msg_firstline_d(s, &uri, &version) < 0 || !uri || !version) return -1;
  char* rest = s;
  rq->rq_method = sip_method_d(&rest, &rq->rq_method_name);
  if ((rq->rq_method < 0 || *rest) && !TakeUnknownMethod(s, rq->rq_method, rq->rq_method_name)) return -1;
  if (url_d(rq->rq_url, uri) < 0 || sip_version_d(&version, &rq->rq_version) < 0 || *version) return -1;
  return 0;
}

// sofia's status-line parser, with line ends before the line ignored. The
// characters sofia overwrote are the end of the reason phrase, which no one
// can know: the phrase is read without them. A line whose code or version
// they reach is unreadable.
issize_t ParseStatusLine(su_home_t* home, msg_header_t* h, char* s, isize_t slen) {
  std::size_t length = static_cast<std::size_t>(slen);
  if (!MendNuls(reinterpret_cast<msg_t*>(home))) return -1;
  if (const std::size_t skipped = LeadingLineEnds(s, length)) {
    // "SIP/2.0 200 " at least.
    constexpr std::size_t kCodeEnd = 12;
    if (length < skipped + kCodeEnd || length - skipped < kCodeEnd || s[skipped + kCodeEnd - 1] != ' ') return -1;
    length -= skipped;
    std::memmove(s, s + skipped, length);
    s[length] = '\0';
  }
  return sip_status_class->hc_parse(home, h, s, static_cast<isize_t>(length));
}

// sofia's CSeq parser, with the method read as above: the request's CSeq
// names the same method.
issize_t ParseCSeq(su_home_t* /*home*/, msg_header_t* h, char* s, isize_t /*slen*/) {
  auto* cs = reinterpret_cast<sip_cseq_t*>(h);
  if (msg_uint32_d(&s, &cs->cs_seq) < 0 || !*s) return -1;
  char* rest = s;
  // sofia's own reading would take line-end characters for an empty name.
  if ((cs->cs_method = sip_method_d(&rest, &cs->cs_method_name)) >= 0) return *cs->cs_method_name ? 0 : -1;
  const isize_t end = span_token(s);
  for (isize_t i = end; s[i]; ++i) {
    if (!IS_LWS(s[i])) return -1;
  }
  s[end] = '\0';
  return TakeUnknownMethod(s, cs->cs_method, cs->cs_method_name) ? 0 : -1;
}

// Whether a request URI can only be reached over TLS: a sips URI, or one
// naming the TLS transport (the Contact a user registered over TLS).
bool NamesTls(const url_t* url) {
  if (!url) return false;
  if (url->url_type == url_sips) return true;
  char transport[8] = "";
  return url->url_params && url_param(url->url_params, "transport", transport, sizeof transport) > 0 &&
         su_casematch(transport, "tls");
}

// sofia's reader of a message's body, which every message runs through
// once its headers are in.
issize_t ExtractBody(msg_t* msg, msg_pub_t* pub, char b[], isize_t bsiz, int eos) {
  const issize_t extracted = sip_extract_body(msg, reinterpret_cast<sip_t*>(pub), b, bsiz, eos);
  // A response whose end cannot be found: sofia answers nothing and reads
  // no more of its connection (a request it answers, and closes that
  // connection itself).
  const sip_t* sip = reinterpret_cast<const sip_t*>(pub);
  su_sockaddr_t* peer = msg_addr(msg);
  const socklen_t peerLength = peer ? static_cast<socklen_t>(SU_SOCKADDR_SIZE(peer)) : 0;
  if (peer && extracted >= 0) InboundConnections::NoteMessage(&peer->su_sa, peerLength);
  // A request for a user registered over TLS that came in the clear (a
  // connection to the TCP port) is not served: sofia answers it 400 and
  // closes the connection, as for any request it cannot read.
  if (peer && sip->sip_request && NamesTls(sip->sip_request->rq_url) &&
      InboundConnections::InTheClear(&peer->su_sa, peerLength)) {
    return -1;
  }
  const bool response = sip->sip_status != nullptr;
  if (response && (extracted < 0 || msg_get_flags(msg, MSG_FLG_ERROR | MSG_FLG_TOOLARGE))) {
    if (peer) CloseUnreadableStream(&peer->su_sa, static_cast<socklen_t>(SU_SOCKADDR_SIZE(peer)));
  }
  // Line ends after a whole message (a keep-alive or a pong sent with it)
  // belong to none: taken with this one, so the next message sofia splits
  // off starts at its start line. sofia would read them as the start of a
  // message that has no start line, and drop that message with what
  // followed in the same read.
  const sip_content_length_t* contentLength = sip->sip_content_length;
  if (extracted >= 0 && contentLength && static_cast<isize_t>(contentLength->l_length) == extracted &&
      extracted <= bsiz) {
    isize_t end = extracted;
    while (end < bsiz && IsLineEnd(b[end])) ++end;
    return end;
  }
  return extracted;
}

msg_hclass_s WithParser(msg_hclass_t* base, msg_parse_f* parse) {
  msg_hclass_s copy = *base;
  copy.hc_parse = parse;
  return copy;
}

const msg_mclass_t* Make() {
  const msg_mclass_t* base = sip_default_mclass();
  static msg_hclass_s requestLine = WithParser(sip_request_class, ParseRequestLine);
  static msg_hclass_s statusLine = WithParser(sip_status_class, ParseStatusLine);
  static msg_hclass_s cseq = WithParser(sip_cseq_class, ParseCSeq);
  const msg_href_t* sofiaCSeq = nullptr;
  for (short i = 0; i < base->mc_hash_size; ++i) {
    if (base->mc_hash[i].hr_class == sip_cseq_class) sofiaCSeq = &base->mc_hash[i];
  }
  msg_mclass_t* mclass = sofiaCSeq ? msg_mclass_clone(base, 0, 1) : nullptr;
  if (!mclass) return base;
  mclass->mc_request->hr_class = &requestLine;
  mclass->mc_status->hr_class = &statusLine;
  mclass->mc_extract_body = ExtractBody;
  // sofia finds a header's place in a message by the header's class, and
  // makes CSeq headers of its own class: that class stays in the table,
  // after this one, which is found first by name and so reads every CSeq.
  const msg_href_t ours = {&cseq, sofiaCSeq->hr_offset, sofiaCSeq->hr_flags};
  msg_mclass_insert(mclass, &ours);
  for (short i = 0; i < base->mc_hash_size; ++i) msg_mclass_insert(mclass, &base->mc_hash[i]);
  return mclass;
}

}  // namespace

const msg_mclass_t* MessageClass() {
  static const msg_mclass_t* const mclass = Make();
  return mclass;
}

}  // namespace sofia
}  // namespace resip
