// Any bytes as one message from a peer, read the way the stack's agent reads
// them (sofia's parser with the stack's message class): never a crash, and a
// request that is read has a method name of visible characters only (a
// token, or what sofia itself takes: it lets '(' and ')' in), in its CSeq
// too.
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>

#include "resip/stack/sip_message_class.h"

namespace {

bool IsMethodName(const char* s) {
  if (!s || !*s) return false;
  for (; *s; ++s) {
    if (!std::isgraph(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  msg_t* msg = msg_make(resip::sofia::MessageClass(), 0, data, static_cast<ssize_t>(size));
  if (!msg) return 0;
  const sip_t* sip = sip_object(msg);
  if (sip && sip->sip_request && !IsMethodName(sip->sip_request->rq_method_name)) std::abort();
  if (sip && sip->sip_cseq && !IsMethodName(sip->sip_cseq->cs_method_name)) std::abort();
  msg_destroy(msg);
  return 0;
}
