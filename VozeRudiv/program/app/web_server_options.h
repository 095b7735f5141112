#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {
class ILocalCallChannel;
class ISettingsManager;
namespace webserver {
struct HttpServerSettings;
}
}  // namespace mdl

namespace sdk {
struct FailureText;
}

namespace gui {

// The local web server as the settings ask for it: "/webserver/port"
// (51999 unless set; 0 turns the server off), the origins besides its own
// that may use it ("/webserver/allowed-origins"), the event types its
// WebSocket clients get ("/webserver/events", "all" for every one) and the
// hosts its HTTP proxy may reach ("/webserver/proxy-hosts", and the
// configuration server's own host). Lists are separated by blanks or commas.
boost::shared_ptr<mdl::webserver::HttpServerSettings> WebServerSettings(const mdl::ISettingsManager& settings,
                                                                       const std::wstring& documentRoot);

// The failed call's title and message as the call rows show them.
sdk::FailureText DescribeFailedCall(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);

}  // namespace gui
