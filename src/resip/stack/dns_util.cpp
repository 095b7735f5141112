/*
 * Answers host-name lookups through one atomic function pointer that starts at the gethostname()
 * query and can be swapped at run time.
 */
#include "resip/stack/dns_util.h"

#include <unistd.h>

#include <atomic>
#include <climits>

namespace resip {

namespace {

std::string PlainHostName() {
  // The zeroed last byte is kept from gethostname(), so a truncated name still ends.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) {
    throw DnsUtil::Exception("could not find local hostname", __FILE__, __LINE__);
  }
  return name;
}

std::atomic<DnsUtil::LocalHostNameQuery> g_query{&PlainHostName};

}  // namespace

std::string DnsUtil::getLocalHostName() { return g_query.load()(); }

void DnsUtil::setLocalHostNameQuery(LocalHostNameQuery query) { g_query = query ? query : &PlainHostName; }

}  // namespace resip
