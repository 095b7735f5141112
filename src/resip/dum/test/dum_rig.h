#pragma once
// A stack and a dialog usage manager on loopback for tests, with a user
// profile for "alice" that answers the kamailio fixture's challenges.

#include <memory>
#include <string>

#include "resip/contents.h"
#include "resip/dum/app_dialog_set.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/stack/security.h"
#include "resip/stack/sip_stack.h"
#include "support/free_port.h"

namespace dumtest {

// An audio offer or answer on loopback (PCMU) with the direction attribute
// `direction` ("sendrecv", "sendonly", ...).
inline std::unique_ptr<resip::Contents> AudioSdp(const std::string& direction) {
  return resip::Contents::createContents(
      resip::Mime("application", "sdp"),
      resip::Data("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                  "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=" + direction + "\r\n"));
}

struct DumRig {
  enum Family { V4, V6 };

  explicit DumRig(Family family = V4, resip::Security* security = nullptr)
      : stack(security), port(testsupport::FreeTcpPorts(2)) {
    const char* address = family == V4 ? "127.0.0.1" : "::1";
    const resip::IpVersion version = family == V4 ? resip::V4 : resip::V6;
    tcp = dynamic_cast<resip::TcpBaseTransport*>(stack.addTransport(resip::TCP, port, version, resip::StunDisabled, address));
    if (security) stack.addTransport(resip::TLS, port + 1, version, resip::StunDisabled, address);
    master->setUserAgent("VozeRudiv tests");
    dum.setMasterProfile(master);
    profile->setDigestCredential("", "alice", "secret");
  }

  resip::SipStack stack;
  // TCP listens here, TLS on the port above.
  const int port;
  resip::TcpBaseTransport* tcp = nullptr;
  resip::DialogUsageManager dum{stack};
  std::shared_ptr<resip::MasterProfile> master = std::make_shared<resip::MasterProfile>();
  std::shared_ptr<resip::UserProfile> profile = std::make_shared<resip::UserProfile>(master);
};

}  // namespace dumtest
