// Admission of a client, interface versions, the event channel and the
// sign-in state: the service "RpcEngine" on the same connection as
// "CallService" (varko_remoting.thrift).
//
// A client calls start first; every other call but the version, product-name,
// close-channel and sign-in questions is refused until start has admitted it.

namespace cpp varko.remoting.priv
namespace py varko.remoting.priv

service RpcEngine {
  i32 getMinApiVersion(),
  i32 getMaxApiVersion(),
  // clientType holds a ClientType value.
  void start(1: i32 version, 2: string apiKey, 3: string vendorId, 4: string vendorName, 5: i32 clientType,
             6: string clientId, 7: string clientName),
  void setProductName(1: string name),
  // The engine connects to the client's event server at 127.0.0.1 on this
  // port; a port above 32767 travels as its 16-bit pattern (negative).
  void openTcpEventChannel(1: i16 port),
  // The engine connects to the client's shared-memory event server of this
  // name and number.
  void openIpcEventChannel(1: string ipcChannelName, 2: i32 serviceId),
  void closeEventChannel(),
  string getEngineVersion(),
  string getRpcServerVersion(),
  bool isSignedIn()
}
