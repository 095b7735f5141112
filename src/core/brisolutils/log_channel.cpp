#include "brisolutils/log_channel.h"

namespace brisol {
namespace {
// Constant-initialised, so it is null before any channel's dynamic
// initialisation runs, whatever the order of the translation units.
const LogChannel* g_head = nullptr;
}  // namespace

LogChannel::LogChannel(const wchar_t* name, int level) : next_(g_head), name_(name), level_(level) {
  g_head = this;
}

const LogChannel* LogChannel::Head() { return g_head; }

}  // namespace brisol
