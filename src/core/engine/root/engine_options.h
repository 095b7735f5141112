#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/call_media/call_leg_makers.h"

class IPowerMonitor;

namespace sdk {
struct FailureText;
}

namespace mdl {

class HttpManager;
class ILocalCallChannel;
class VoiceEngine;

namespace webserver {
struct HttpServerSettings;
}

namespace network {
class INetworkMonitor;
}

// How the engine starts.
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
  // The local web server; none when unset or its port is 0 or less.
  boost::shared_ptr<webserver::HttpServerSettings> webServer;
  // What the user is told about a failed call, for the pages' call events
  // (the application's own texts and tone); empty: "Unknown".
  std::function<sdk::FailureText(const boost::shared_ptr<ILocalCallChannel>&)> describeCallFailure;
};

}  // namespace mdl
