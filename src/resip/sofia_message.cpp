#include "resip/sofia_message.h"

#include <netdb.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su_alloc.h>

#include <sstream>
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

// The message's text: each header as it arrived where sofia kept it (the
// stack asks it to, kReceiveFlags), written by sofia where it has not (a
// header it made or changed, or a message parsed without the flag). A
// header sofia could not parse is left out, as sofia leaves it out of the
// message it hands on.
Data textOf(msg_t* msg) {
  // Headers sofia added to its message object join the chain of headers in
  // the order they are sent.
  if (msg_serialize(msg, nullptr) < 0) throw ParseException("Sofia could not order the message", __FILE__, __LINE__);
  msg_header_t** chain = msg_chain_head(msg);
  if (!chain || !*chain) {
    Home home;
    std::size_t length = 0;
    const char* text = msg_as_string(home.get(), msg, nullptr, 0, &length);
    if (!text) throw ParseException("Sofia could not write the message", __FILE__, __LINE__);
    return Data(text, length);
  }
  // The start line is always sofia's: it reads one with extra blanks
  // between its parts, which the program's stricter reader would refuse.
  // (The stack reads messages with classes of its own, so the start line is
  // known by being the message's, not by its class.)
  const sip_t* sip = sip_object(msg);
  const msg_header_t* requestLine = sip ? reinterpret_cast<const msg_header_t*>(sip->sip_request) : nullptr;
  const msg_header_t* statusLine = sip ? reinterpret_cast<const msg_header_t*>(sip->sip_status) : nullptr;
  const auto keptAsReceived = [&](const msg_header_t* h) {
    return h->sh_data && h != requestLine && h != statusLine;
  };
  std::size_t size = 0;
  for (const msg_header_t* h = *chain; h; h = h->sh_succ) {
    if (h->sh_class == sip_error_class) continue;
    if (keptAsReceived(h)) {
      size += h->sh_len;
    } else {
      const issize_t needed = msg_header_e(nullptr, 0, h, 0);
      if (needed > 0) size += static_cast<std::size_t>(needed);
    }
  }
  std::string text;
  text.reserve(size + 1);
  for (const msg_header_t* h = *chain; h; h = h->sh_succ) {
    if (h->sh_class == sip_error_class) continue;
    if (keptAsReceived(h)) {
      text.append(static_cast<const char*>(h->sh_data), h->sh_len);
      continue;
    }
    const issize_t needed = msg_header_e(nullptr, 0, h, 0);
    if (needed <= 0) continue;
    const std::size_t at = text.size();
    // sofia ends what it writes with a NUL.
    text.resize(at + static_cast<std::size_t>(needed) + 1);
    const issize_t written = msg_header_e(text.data() + at, needed + 1, h, 0);
    text.resize(at + static_cast<std::size_t>(written > 0 && written <= needed ? written : 0));
  }
  return Data(std::move(text));
}

}  // namespace

const unsigned kReceiveFlags = MSG_DO_CANONIC | MSG_DO_EXTRACT_COPY;

void MsgDeleter::operator()(msg_s* msg) const { msg_destroy(msg); }

SipMessage fromSofia(msg_s* msg) {
  if (!msg) throw ParseException("No sofia message", __FILE__, __LINE__);
  SipMessage message = SipMessage::parse(textOf(msg));
  message.setSource(sourceOf(msg));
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
