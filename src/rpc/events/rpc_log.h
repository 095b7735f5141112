#pragma once

#include "brisolutils/log.h"

namespace api {

// "rpc": the RPC server, its handlers, queues and event senders.
const brisol::LogChannel& RpcLog();
// "thrift": what the Thrift library itself reports.
const brisol::LogChannel& ThriftLog();

}  // namespace api
