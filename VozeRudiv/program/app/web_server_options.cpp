#include "program/app/web_server_options.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "calls/services/failed_call.h"
#include "engine/settings/isettings_manager.h"
#include "engine/webquery/call_service.h"
#include "engine/webserver/ihttp_server.h"

namespace gui {

namespace {

constexpr int kFirstPort = 51999;

std::vector<std::string> ListSetting(const mdl::ISettingsManager& settings, const wchar_t* key) {
  std::vector<std::string> parts;
  const std::string text = brisol::WideToUtf8(settings.GetString(key, L""));
  boost::split(parts, text, boost::is_any_of(" ,\t"), boost::token_compress_on);
  parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
  return parts;
}

// "host" or "host:port" of an address such as "https://pbx.example:8443/api".
std::string HostOf(const std::wstring& address) {
  const std::string text = brisol::WideToUtf8(address);
  const std::size_t scheme = text.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = text.find_first_of("/?#", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

boost::shared_ptr<mdl::webserver::HttpServerSettings> WebServerSettings(const mdl::ISettingsManager& settings,
                                                                       const std::wstring& documentRoot) {
  auto server = boost::make_shared<mdl::webserver::HttpServerSettings>();
  server->port = settings.GetInt(L"/webserver/port", kFirstPort);
  server->address = L"127.0.0.1";
  server->tryNextPort = true;
  server->documentRoot = documentRoot;
  server->allowedOrigins = ListSetting(settings, L"/webserver/allowed-origins");
  for (const std::string& type : ListSetting(settings, L"/webserver/events")) server->notificationFilter.insert(type);
  server->proxyHosts = ListSetting(settings, L"/webserver/proxy-hosts");
  const std::string own = HostOf(settings.GetString(L"/server/address", L""));
  if (!own.empty()) server->proxyHosts.push_back(own);
  return server;
}

sdk::FailureText DescribeFailedCall(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  const mdl::FailedCall failed(channel);
  sdk::FailureText text;
  text.valid = failed.HasResponse();
  text.reason = failed.GetTitle();
  text.message = failed.GetMessage();
  // The call's row plays the failure's tone already.
  return text;
}

}  // namespace gui
