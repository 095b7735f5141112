#pragma once
// What both ends of the RPC interface agree on besides the interface definition.

#include <cstddef>
#include <cstdint>
#include <string>

namespace varko {

// The name the engine's RPC server is announced under.
inline constexpr char kRpcServiceName[] = "varko-eng-rpc";
// Shared-memory event channels of the client library start with this.
inline constexpr char kEventChannelPrefix[] = "varko-eng-evt";
// The maker's own vendor id: only with it may a client call itself internal (type 99).
inline constexpr char kMakerVendorId[] = "brisol.com";
// The one interface version.
inline constexpr std::int32_t kApiVersion = 1;
// The range a server or an event router takes its port from.
inline constexpr std::uint16_t kFirstPort = 9000;
inline constexpr std::uint16_t kLastPort = 9999;
// A service reported with this port is reached over shared memory.
inline constexpr std::uint16_t kSharedMemoryPort = 1;

// `bytes` random bytes from the kernel in hexadecimal: keys and names that
// nobody else can guess. Throws std::runtime_error when there are none.
std::string RandomHex(std::size_t bytes);

}  // namespace varko
