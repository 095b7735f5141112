#pragma once
// Local discovery over the user's D-Bus session bus: how programs of the same
// desktop session find a running VozeRudiv and its local web server.
//
// The protocol, for the programs that listen:
//
// - Every engine instance owns the well-known bus name kDiscoveryIdNamePrefix
//   followed by its instance id in decimal ("com.brisol.Varko.ServiceDiscovery.Id1").
//   It takes the smallest id, counting from 1, whose name has no owner. The
//   bus drops the name when the owning process ends, however it ends, so ids
//   are reused and a listener that watches NameOwnerChanged for these names
//   also notices an instance that died without saying goodbye. Every process
//   that announces itself this way (the RPC server's registry too) takes its
//   ids from this one family of names, so an id is unique among all of them.
// - The engine emits broadcast signals (no destination) on the object path
//   kDiscoveryObjectPath, interface kDiscoveryInterface, each with the
//   arguments (q port, i id): the TCP port of its local web server on
//   127.0.0.1 and its instance id.
//     "VARKO_VOZERUDIV_STARTUP"   when the instance has started announcing;
//     "VARKO_VOZERUDIV_HELLO"     in answer to every client start-up signal;
//     "VARKO_VOZERUDIV_SHUTDOWN"  when the instance stops announcing.
//   The sender of each signal is the instance's unique connection name.
// - A client that starts emits the broadcast signal "VARKO_CLIENT_STARTUP" on
//   interface kDiscoveryInterface (any object path, any arguments; the
//   engine ignores them) after subscribing to the engine's signals; every
//   running instance answers with "VARKO_VOZERUDIV_HELLO".
//
//   Listening from a shell:
//     dbus-monitor "type='signal',interface='com.brisol.Varko.ServiceDiscovery'"
//   Asking for a hello:
//     dbus-send --session --type=signal / com.brisol.Varko.ServiceDiscovery.VARKO_CLIENT_STARTUP

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

namespace platform {

inline constexpr char kDiscoveryInterface[] = "com.brisol.Varko.ServiceDiscovery";
inline constexpr char kDiscoveryObjectPath[] = "/com/brisol/Varko/ServiceDiscovery";
inline constexpr char kDiscoveryIdNamePrefix[] = "com.brisol.Varko.ServiceDiscovery.Id";

// The bus name that reserves the instance id.
std::string DiscoveryIdName(std::int32_t id);

// One private connection to a message bus for the discovery of one instance.
// Private, so that the connection's names and subscriptions end with the
// object and so that losing the bus never ends the process (the shared
// session connection of GIO exits the process when the bus goes away).
//
// Create, use and destroy on one thread, which runs the default GLib main
// context (the GUI thread): signal handlers run there. Calls into the bus are
// synchronous and bounded by a few seconds.
class DiscoveryBus : private boost::noncopyable {
 public:
  enum class Claim {
    granted,  // the name is ours until ReleaseAll or destruction
    taken,    // another connection owns it (also another object of this process)
    failed,   // the bus refused or did not answer; see the log
  };

  // Connects to the bus at the given D-Bus address, or to the user's session
  // bus when the address is empty. Null when that fails: the reason goes to the
  // "engine" channel, once until a connection succeeds again, since every web
  // server start would repeat it.
  static std::unique_ptr<DiscoveryBus> Open(const std::string& busAddress);

  // Releases the names it still owns and closes the connection.
  ~DiscoveryBus();

  // Asks for a well-known name without queueing for it.
  Claim ClaimName(const std::string& name);

  // Gives back every name this object was granted, waiting for the bus to
  // confirm, so that a name is free for others as soon as this returns.
  void ReleaseAll();

  // Emits the broadcast signal on kDiscoveryObjectPath and kDiscoveryInterface
  // with the arguments (q port, i id). False when it could not be sent.
  bool Broadcast(const std::string& signalName, std::uint16_t port, std::int32_t id);

  // Calls the handler for each signal of that name on kDiscoveryInterface,
  // whatever its sender, object path and arguments. The subscription lasts as
  // long as this object; the handler is never called after destruction began.
  void Listen(const std::string& signalName, std::function<void()> handler);

 private:
  class Impl;
  explicit DiscoveryBus(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
