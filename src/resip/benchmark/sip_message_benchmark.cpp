// Parse and encode throughput of the messages the program handles most:
// an INVITE with SDP, a registrar's REGISTER 200 and a presence-list NOTIFY
// of 100 resources (multipart/related: the RLMI document and one PIDF
// document each). The Sofia rows are sofia's own parse of the same bytes
// (what the stack does before the program sees a message), beside the
// program's parse of the bytes and its reading of sofia's received message.
#include <benchmark/benchmark.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "resip/multipart_mixed_contents.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/sofia_message.h"

namespace {

// Stops after Content-Type, with neither a Content-Length nor the blank line that ends a header
// block; invite() adds both once it knows the size of the body.
const char kInviteHeaders[] =
    "INVITE sip:+4930123456@pbx.example.com;user=phone SIP/2.0\r\n"
    "Via: SIP/2.0/TLS 192.0.2.10:5061;branch=z9hG4bK-524287-1---a7e2c4d1f0b3;rport\r\n"
    "Max-Forwards: 70\r\n"
    "Contact: <sip:alice@192.0.2.10:5061;transport=TLS;ob;tinstance=8c3d0e2a>;+sip.instance=\"<urn:uuid:1c2d3e4f>\"\r\n"
    "To: <sip:+4930123456@pbx.example.com;user=phone>\r\n"
    "From: \"Alice Example\" <sip:alice@pbx.example.com>;tag=8a1f2e3d\r\n"
    "Call-ID: ZjQ2YTZiNjFiNmQ3NGY5MjM3MTQ1NjA4\r\n"
    "CSeq: 1 INVITE\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, REFER, NOTIFY, MESSAGE, OPTIONS, INFO, UPDATE, PRACK\r\n"
    "Supported: replaces, timer, join, collaboration, gruu, path, outbound, 100rel\r\n"
    "Allow-Events: dialog, presence, app-config-data, call, message-summary, brisol-queue-statistics, conference, talk, hold\r\n"
    "User-Agent: VozeRudiv 1.0 (Linux)\r\n"
    "Session-Expires: 1800\r\n"
    "X-Brisol-Session-Id: 3f6c2a9e-1b7d-4c5e-9a8f-0d1e2f3a4b5c\r\n"
    "X-Brisol-DTMF: OOB-Supported\r\n"
    "Content-Type: application/sdp\r\n";

// Every line ends in CRLF, the last one included, and those bytes count towards the Content-Length
// that invite() computes.
const char kSdp[] =
    "v=0\r\n"
    "o=- 1718281828 1 IN IP4 192.0.2.10\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.10\r\n"
    "t=0 0\r\n"
    "m=audio 40000 RTP/SAVP 111 9 0 8 18 101\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=fmtp:111 useinbandfec=1;minptime=10\r\n"
    "a=rtpmap:9 G722/8000\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:18 G729/8000\r\n"
    "a=fmtp:18 annexb=no\r\n"
    "a=rtpmap:101 telephone-event/8000\r\n"
    "a=fmtp:101 0-15\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"
    "a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:KzQ2YTZiNjFiNmQ3NGY5MjM3MTQ1NjA4MTIzNDU2\r\n"
    "a=ptime:20\r\n"
    "a=sendrecv\r\n";

// Takes the length from the SDP text itself, so kSdp can be edited without leaving a stale
// Content-Length. Copying the array into a string first drops its terminating NUL from the count.
std::string invite() {
  const std::string sdp = kSdp;
  return kInviteHeaders + ("Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n") + sdp;
}

std::string notify100() {
  // Used in the part delimiters and again in the Content-Type parameter; the two must match, and
  // the text must not begin a line inside a part.
  const std::string boundary = "50UBfW7LSCVLtggUPe5z";
  // The first part is the list document. Its Content-ID is the value the start parameter of the
  // Content-Type names, so a change to one needs the same change to the other.
  std::string body = "--" + boundary +
                     "\r\nContent-Type: application/rlmi+xml;charset=UTF-8\r\nContent-ID: <nXYxAE@pres.example.com>\r\n\r\n"
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                     "<list xmlns=\"urn:ietf:params:xml:ns:rlmi\" uri=\"sip:myContacts@example.com\" version=\"7\" fullState=\"true\">\r\n";
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    body += "<resource uri=\"sip:user" + n + "@example.com\"><name>User " + n + "</name><instance id=\"i" + n +
            "\" state=\"active\" cid=\"c" + n + "@pres.example.com\"/></resource>\r\n";
  }
  // The CRLF before a delimiter belongs to the delimiter in multipart syntax, so the list
  // document's own content ends at the closing tag.
  body += "</list>\r\n";
  // Adds one presence document for each list entry, which brings the body to 101 parts with the
  // list.
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    body += "--" + boundary + "\r\nContent-Transfer-Encoding: binary\r\nContent-ID: <c" + n +
            "@pres.example.com>\r\nContent-Type: application/pidf+xml;charset=UTF-8\r\n\r\n"
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" entity=\"sip:user" + n + "@example.com\">"
            "<tuple id=\"t" + n + "\"><status><basic>open</basic></status><contact>sip:user" + n +
            "@example.com</contact></tuple><dm:person xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" id=\"1\">"
            "<dm:note>Available</dm:note></dm:person></presence>\r\n";
  }
  // The two dashes after the boundary mark the end of the last part; without them the multipart
  // body would be unterminated.
  body += "--" + boundary + "--\r\n";
  return "NOTIFY sip:alice@192.0.2.10:5061;transport=TLS SIP/2.0\r\n"
         "Via: SIP/2.0/TLS 198.51.100.1:5061;branch=z9hG4bK-d8754z-9b2c\r\n"
         "Max-Forwards: 69\r\n"
         "To: <sip:alice@example.com>;tag=4f2a\r\n"
         "From: <sip:myContacts@example.com>;tag=77b1\r\n"
         "Call-ID: MmE1YjNlNzc5ZGM0\r\n"
         "CSeq: 12 NOTIFY\r\n"
         "Contact: <sip:rls@198.51.100.1:5061;transport=TLS>\r\n"
         "Event: presence\r\n"
         "Subscription-State: active;expires=3599\r\n"
         "Require: eventlist\r\n"
         "Content-Type: multipart/related;type=\"application/rlmi+xml\";start=\"<nXYxAE@pres.example.com>\";boundary=\"" +
         boundary + "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A message without a body: Content-Length is 0 and the blank line is its end, so this row
// measures header work alone.
std::string register200() {
  return "SIP/2.0 200 OK\r\n"
         "Via: SIP/2.0/TLS 192.0.2.10:5061;branch=z9hG4bK-524287-1---a7e2c4d1f0b3;rport=5061;received=192.0.2.10\r\n"
         "From: <sip:alice@pbx.example.com>;tag=8a1f2e3d\r\n"
         "To: <sip:alice@pbx.example.com>;tag=as6f1e2d9c\r\n"
         "Call-ID: ZjQ2YTZiNjFiNmQ3NGY5MjM3MTQ1NjA4\r\n"
         "CSeq: 2 REGISTER\r\n"
         "Contact: <sip:alice@192.0.2.10:5061;transport=TLS;ob;tinstance=8c3d0e2a>;expires=3600;"
         "+sip.instance=\"<urn:uuid:1c2d3e4f>\";reg-id=1\r\n"
         "Supported: outbound, path\r\n"
         "Server: kamailio (5.6.3 (x86_64/linux))\r\n"
         "Date: Thu, 17 Dec 2026 07:00:00 GMT\r\n"
         "Content-Length: 0\r\n\r\n";
}

// The enumerators double as row names: RESIP_PARSE_ROWS pastes its argument after Wire:: and also
// uses it as the label.
enum class Wire { Invite, Register200, Notify100 };

std::string wireOf(Wire which) {
  switch (which) {
    case Wire::Invite:
      return invite();
    case Wire::Register200:
      return register200();
    case Wire::Notify100:
      return notify100();
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new enumerator lacks its case.
  return {};
}

// Statistic over the repetitions of a row; the least time is the one least disturbed by other work
// on the machine. It dereferences the minimum, so the vector must hold at least one time.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// sofia's parse of the bytes into its message: every header taken apart.
void SofiaParse(benchmark::State& state, Wire which) {
  // Built before the loop, so composing the text is not timed.
  const std::string wire = wireOf(which);
  for (auto _ : state) {
    msg_t* msg = msg_make(sip_default_mclass(), 0, wire.data(), static_cast<ssize_t>(wire.size()));
    // Handing a parsed field to DoNotOptimize keeps the result in use, so the compiler cannot drop
    // the work as dead.
    benchmark::DoNotOptimize(sip_object(msg)->sip_from);
    // Frees the message within the iteration. Memory would otherwise grow with the iteration
    // count, and the timing covers the release as well as the parse.
    msg_destroy(msg);
  }
  // Bytes are the message size times the iterations, which lets the report show a throughput that
  // is comparable between messages of different length.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

// The program's parse of the bytes: a message a user agent may act on.
void ProjectParse(benchmark::State& state, Wire which) {
  const resip::Data wire(wireOf(which));
  for (auto _ : state) {
    const resip::SipMessage message = resip::SipMessage::parse(wire);
    // Reads down to the user part of From, so the time includes reaching a header's value and not
    // just making the message.
    benchmark::DoNotOptimize(message.header(resip::h_From).uri().user().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

// The receive path: the program's message from the one sofia parsed.
void ProjectFromSofia(benchmark::State& state, Wire which) {
  const std::string wire = wireOf(which);
  // Parsed once, ahead of the loop, so that only the conversion is timed. MsgPtr holds the message
  // for the whole run, and each iteration converts that same one.
  const resip::sofia::MsgPtr msg(msg_make(sip_default_mclass(), static_cast<int>(resip::sofia::kReceiveFlags),
                                          wire.data(), static_cast<ssize_t>(wire.size())));
  for (auto _ : state) {
    const resip::SipMessage message = resip::sofia::fromSofia(msg.get());
    benchmark::DoNotOptimize(message.header(resip::h_From).uri().user().size());
  }
  // The loop reads no wire bytes itself; counting the original size keeps this row's throughput
  // comparable with the two parse rows.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

// Makes three rows for one message: with Invite, the first is SofiaParse/Invite, run with
// Wire::Invite. The last line already ends in a semicolon, so the uses below carry none.
#define RESIP_PARSE_ROWS(name)                                                                         \
  BENCHMARK_CAPTURE(SofiaParse, name, Wire::name)->ComputeStatistics("min", fastest);                 \
  BENCHMARK_CAPTURE(ProjectParse, name, Wire::name)->ComputeStatistics("min", fastest);               \
  BENCHMARK_CAPTURE(ProjectFromSofia, name, Wire::name)->ComputeStatistics("min", fastest);
RESIP_PARSE_ROWS(Invite)
RESIP_PARSE_ROWS(Register200)
RESIP_PARSE_ROWS(Notify100)
#undef RESIP_PARSE_ROWS

void ParseAndEncodeInvite(benchmark::State& state) {
  const resip::Data wire(invite());
  for (auto _ : state) {
    resip::SipMessage invite = resip::SipMessage::parse(wire);
    // The reference is non-const on purpose: const accessors only read, and the body would then
    // not be marked changed. The cast throws std::bad_cast if the factory table made another class
    // for application/sdp.
    auto& sdp = dynamic_cast<resip::SdpContents&>(*invite.getContents());
    benchmark::DoNotOptimize(sdp.session().media().front().codecs().size());  // parsed and marked changed
    benchmark::DoNotOptimize(invite.header(resip::h_From).uri().user().size());
    // A fresh stream for each iteration, so the output starts empty and its allocations are part
    // of the time.
    std::ostringstream out;
    invite.encode(out);
    benchmark::DoNotOptimize(out.str().size());
  }
  // Counts the received bytes once, although each iteration both reads and writes a message.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(ParseAndEncodeInvite);

void ParseAndEncodeRlmiNotify100(benchmark::State& state) {
  const resip::Data wire(notify100());
  for (auto _ : state) {
    resip::SipMessage notify = resip::SipMessage::parse(wire);
    // For multipart/related the built-in table makes a MultipartRelatedContents, so this cast
    // relies on that class deriving from MultipartMixedContents; otherwise it throws
    // std::bad_cast.
    auto& multipart = dynamic_cast<resip::MultipartMixedContents&>(*notify.getContents());
    // Split into parts, which stay raw here: this layer has no RLMI or PIDF
    // class (the program registers them), so the XML is not read; reading
    // it is measured by sip_bodies_benchmarks.
    benchmark::DoNotOptimize(multipart.parts().size());
    std::ostringstream out;
    notify.encode(out);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(ParseAndEncodeRlmiNotify100);

}  // namespace
