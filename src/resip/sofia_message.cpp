#include "resip/sofia_message.h"

#include <netdb.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su_alloc.h>

#include <sstream>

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

}  // namespace

void MsgDeleter::operator()(msg_s* msg) const { msg_destroy(msg); }

SipMessage fromSofia(msg_s* msg) {
  if (!msg) throw ParseException("No sofia message", __FILE__, __LINE__);
  Home home;
  std::size_t length = 0;
  char* text = msg_as_string(home.get(), msg, nullptr, 0, &length);
  if (!text) throw ParseException("Sofia could not write the message", __FILE__, __LINE__);
  SipMessage message = SipMessage::parse(Data(text, length));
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
