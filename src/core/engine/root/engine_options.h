#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/call_media/call_leg_makers.h"

class IPowerMonitor;

namespace mdl {

class HttpManager;
class VoiceEngine;

namespace network {
class INetworkMonitor;
}

// How the engine starts. The local web server's settings join these once
// the server exists.
struct EngineOptions {
  // Whether TLS and HTTPS servers are checked against the trusted certificates.
  bool validateCertificates = true;
  // Used instead of an HTTP manager of the engine's own when set.
  boost::shared_ptr<HttpManager> httpManager;
  // Not read by the engine.
  std::map<std::string, std::string> values;
  // The first SIP port tried (TCP; TLS on the next).
  std::uint16_t sipPort = 5060;
  // Where the monitors come from; empty: the machine's own.
  std::function<std::unique_ptr<IPowerMonitor>()> powerMonitor;
  std::function<std::unique_ptr<network::INetworkMonitor>()> networkMonitor;
  // The media legs of the accounts' calls; empty: the program's own (the
  // SDP channel of the media library).
  CallLegMakers callLegs;
  // Makes the voice engine of the accounts' calls instead of the program's
  // on the sound server; calls then need no sound card of the machine (a
  // terminal or a test with devices of its own).
  std::function<std::shared_ptr<VoiceEngine>()> voiceEngine;
};

}  // namespace mdl
