#include "engine/webserver/audio_handler.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/regex.hpp>
#include <boost/shared_ptr.hpp>
#include <civetweb.h>

#include "brisolutils/text_conversions.h"
#include "brisolutils/thread_switcher.h"
#include "engine/rest/account_service_events.h"
#include "engine/rest/system_services.h"

namespace sdk::rest {

AudioServiceHandler::AudioServiceHandler(boost::weak_ptr<SystemServices> services)
    : services_(std::move(services)) {}

bool AudioServiceHandler::HandleGet(mg_connection* connection) {
  static const boost::regex devicesPath(".*/api/system/audio/devices[/]?");
  static const boost::regex infoPath(".*/api/system/audio/info[/]?");
  mdl::webserver::IHttpServer* const server = &mdl::webserver::ServerOf(connection);
  const mg_request_info* info = mg_get_request_info(connection);
  if (!info || !info->local_uri) return false;
  const std::string uri = info->local_uri;
  const bool devices = boost::regex_match(uri, devicesPath);
  if (!devices && !boost::regex_match(uri, infoPath)) return false;
  std::string text;
  try {
    ExecuteAndWait(server->GetThreadSwitcher(), [&] {
      const boost::shared_ptr<SystemServices> services = services_.lock();
      if (!services) throw std::runtime_error("no system services");
      boost::property_tree::wptree tree;
      if (devices) {
        services->GetAudioDevices(tree);
      } else {
        services->GetAudioInfo(tree);
      }
      text = brisol::WideToUtf8(AccountServiceEvents::ToJson(tree));
    });
  } catch (const std::exception&) {
    return false;
  }
  server->SendResponse(connection, 200, mdl::webserver::ContentType::ApplicationJson, text);
  return true;
}

}  // namespace sdk::rest
