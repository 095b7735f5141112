#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "engine/webserver/ihttp_server.h"
#include "engine/webserver/loopback_admission.h"
#include "engine/webserver/notification_channel.h"
#include "engine/webserver/request_guard.h"

struct mg_context;
class ThreadSwitcher;

namespace mdl {
class IServiceDiscovery;
}

namespace mdl::webserver {

class WebSocketClient;

// The local web server on civetweb: files of the document root, the
// handlers added by URI pattern, and WebSocket clients, to which it pushes
// the events that pass its filter (it is the notification channel the
// engine's senders reach it through).
//
// A connection of another user of the machine, or one past its peer
// address's share, is refused as it is accepted, before civetweb queues it
// for a worker. Every request then passes the guard: a Host that is not the
// server itself, or an Origin that is neither the server's own nor
// configured gets 403, before any handler, file or WebSocket upgrade. Request bodies and WebSocket messages are
// bounded (request_guard.h).
//
// Each WebSocket client has an outgoing queue and a writer thread of its
// own, so that Notify only queues: a client that stops reading never holds
// up the sender (the GUI thread) nor the other clients, and is dropped when
// its queue passes kMaxQueuedMessages or kMaxQueuedBytes.
//
// Made and destroyed on the GUI thread. Nothing of its own keeps it alive:
// its handlers reach it through the connection (ServerOf), and the channel
// manager holds a relay that the server detaches as it goes, so the owner's
// last release ends the workers on the owner's thread.
class HttpServer : public IHttpServer,
                   public notifchannel::INotificationChannel,
                   private boost::noncopyable {
 public:
  static constexpr std::size_t kMaxWebSocketClients = 8;
  // Connections one peer address of this user may hold at once; the rest
  // of the pool stays for the others.
  static constexpr std::size_t kMaxConnectionsPerPeer = kMaxWebSocketClients + 2;
  static constexpr std::size_t kMaxQueuedMessages = 1024;
  static constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;
  // How long a connection's headers, and each wait for more of its body,
  // may take; a silent connection holds a worker that long.
  static constexpr int kIoTimeoutMs = 2000;

  explicit HttpServer(HttpServerSettings settings);
  ~HttpServer() override;

  std::uint16_t Start() override;
  void Stop() override;
  std::uint16_t GetPort() const override { return port_; }
  void AddHandler(const std::wstring& uri, IRequestHandler* handler) override;
  void RemoveHandler(const std::wstring& uri) override;
  void SendResponse(mg_connection* connection, int status, ContentType type, std::string body) override;
  void SendResponse(mg_connection* connection, int status) override;
  IThreadSwitcher& GetThreadSwitcher() override;
  void SetNotificationFilter(const std::unordered_set<std::string>& filter) override;
  std::unordered_set<std::string> GetNotificationFilter() const override;
  std::size_t GetWebSocketCount() const override;

  bool Accepts(const std::string& eventType) override;
  void Notify(const std::string& message) override;

  // The announcer of the bound port; by default the session bus's. Before Start.
  void SetDiscoveryFactory(std::function<std::unique_ptr<IServiceDiscovery>()> factory);

 private:
  static int BeginRequest(mg_connection* connection);
  static int LogMessage(const mg_connection* connection, const char* message);
  static int DispatchRequest(mg_connection* connection, void* handler);
  static int WebSocketConnect(const mg_connection* connection, void* server);
  static void WebSocketReady(mg_connection* connection, void* server);
  static int WebSocketData(mg_connection* connection, int bits, char* data, std::size_t length, void* server);
  static void WebSocketClose(const mg_connection* connection, void* server);

  class ChannelRelay;

  bool Guard(mg_connection* connection);
  std::shared_ptr<WebSocketClient> FindClient(const mg_connection* connection) const;
  void StopCivetweb();

  const HttpServerSettings settings_;
  RequestGuard guard_;
  // Read by Notify on any thread.
  std::atomic<mg_context*> context_{nullptr};
  std::uint16_t port_ = 0;
  std::unique_ptr<ThreadSwitcher> switcher_;
  std::function<std::unique_ptr<IServiceDiscovery>()> discoveryFactory_;
  std::unique_ptr<IServiceDiscovery> announcer_;
  mutable std::mutex filterMutex_;
  std::unordered_set<std::string> filter_;
  // Only this user's programs, each peer address up to
  // kMaxConnectionsPerPeer, are accepted.
  LoopbackAdmission admission_;
  mutable std::mutex clientsMutex_;
  std::vector<std::shared_ptr<WebSocketClient>> clients_;
  // What the channel manager holds; registered once, at the first Start.
  const boost::shared_ptr<ChannelRelay> relay_;
  bool relayRegistered_ = false;
};

}  // namespace mdl::webserver
