#pragma once
// Admission of the loopback TCP connections that either end of the interface
// serves (the engine's RPC server, the client library's event servers): the
// loopback address answers every user of the machine, and only this user's
// programs are served.

#include <memory>

namespace apache {
namespace thrift {
class TProcessor;
namespace transport {
class TTransport;
}
}  // namespace thrift
}  // namespace apache

namespace varko {
namespace priv {

// True when the accepted connection is a TCP socket whose other end belongs
// to this process's user; false for another user's, for one whose owner
// cannot be found and for anything that is not a TCP socket.
bool IsOwnUsersTcpPeer(apache::thrift::transport::TTransport* accepted);

// Shuts the accepted connection's socket; the processor returned ends the
// connection without reading anything from it.
std::shared_ptr<apache::thrift::TProcessor> RefuseConnection(apache::thrift::transport::TTransport* accepted);

}  // namespace priv
}  // namespace varko
