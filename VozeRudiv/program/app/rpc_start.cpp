/*
 * Starts and stops the process-wide RPC server. The accepted keys are read from the settings and
 * handed over before the server starts, so that it does not begin to listen with an older list,
 * and an exception from the start is turned into the returned text.
 */
#include "program/app/rpc_start.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/settings/isettings_manager.h"
#include "rpc/server/rpcserver.h"

std::string StartRpcServer(const boost::shared_ptr<mdl::IUserAccount>& account, const mdl::ISettingsManager& settings,
                           std::optional<long> port) {
  api::RpcServer& server = api::RpcServer::instance();
  std::vector<std::string> keys;
  std::stringstream list(brisol::WideToUtf8(settings.GetString(L"/rpc/api-keys", std::wstring())));
  for (std::string key; std::getline(list, key, ';');) {
    // Trims blanks around a key and drops what is then empty: " a ; ;b" gives the keys "a" and
    // "b". A key of blanks only is emptied by the first erase, and the second then has nothing to
    // remove.
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    if (!key.empty()) keys.push_back(key);
  }
  server.setAcceptedApiKeys(keys);
  try {
    if (port && *port != 0) {
      server.startWithTcp(account, static_cast<std::uint16_t>(*port));
    } else {
      server.startWithTcp(account);
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general)
        << L"Exception when trying to start RPC server " << brisol::Utf8ToWide(e.what());
    return e.what();
  }
  // Where a user looks first; applications find it on the session bus.
  std::printf("VozeRudiv: the RPC interface listens on 127.0.0.1:%u (announced on the session bus)\n",
              static_cast<unsigned>(server.getPort()));
  std::fflush(stdout);
  return std::string();
}

void StopRpcServer() {
  api::RpcServer& server = api::RpcServer::instance();
  if (server.isRunning()) server.stop();
}
