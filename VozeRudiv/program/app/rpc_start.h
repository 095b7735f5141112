#pragma once

#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {
class ISettingsManager;
class IUserAccount;
}  // namespace mdl

// Starts the engine's RPC server for the account, on the port of the
// command line's "rpcport" when it is not 0, else on the first from 9000 to
// 9999 that takes a bind (else one the kernel chooses); outside applications
// are admitted with the keys of "/rpc/api-keys" (a list separated by ";").
// A failure is logged and the program runs on without it; its text is
// returned (empty: the server runs) for the user to be told.
std::string StartRpcServer(const boost::shared_ptr<mdl::IUserAccount>& account, const mdl::ISettingsManager& settings,
                           std::optional<long> port);
// Stops it when it runs.
void StopRpcServer();
