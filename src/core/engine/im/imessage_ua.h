#pragma once

#include "resip/dum/handles.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class IUserAccount;

// The SIP MESSAGE endpoint of the user agent as a conversation sees it.
class IMessageUa {
 public:
  virtual ~IMessageUa() = default;
  // A new pager towards `target` (its Request-URI and To) from the account,
  // with Reply-To set to the account's own address. The caller adds its
  // headers to the pager's request and pages each body; the outcome of
  // every page reaches the account's instant message manager.
  virtual resip::ClientPagerMessageHandle CreatePagerMessage(const resip::NameAddr& target,
                                                             IUserAccount& account) = 0;
};

}  // namespace mdl
