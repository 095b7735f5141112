#include "engine/webserver/http_server.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <civetweb.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/thread_switcher.h"
#include "engine/webserver/client_message.h"
#include "engine/webserver/server_log.h"
#include "engine/webserver/websocket_client.h"
#include "platform/loopback_peer.h"
#include "platform/service_discovery_manager.h"

namespace mdl::webserver {

namespace {

brisol::LogChannel s_log(L"httpserver");

// One civetweb worker stays with each WebSocket client for as long as it is
// attached; these serve everything else meanwhile. civetweb's pool is made
// whole at start and never grows, and a local API has a few clients at a
// time, so it is kept small: every worker is a thread of the program.
constexpr std::size_t kRequestThreads = 4;
constexpr std::size_t kWorkers = HttpServer::kMaxWebSocketClients + kRequestThreads;

// civetweb waits kIoTimeoutMs for the headers, and up to three times as
// long for a body that does not come.
const std::string kIoTimeout = std::to_string(HttpServer::kIoTimeoutMs);

const char* ReasonText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    default: return "";
  }
}

const char* TypeText(ContentType type) {
  switch (type) {
    case ContentType::ApplicationJson: return "application/json";
    case ContentType::TextPlain: return "text/plain; charset=utf-8";
    case ContentType::None: break;
  }
  return "";
}

std::wstring PeerOf(const mg_connection* connection) {
  const mg_request_info* info = mg_get_request_info(connection);
  if (!info) return L"?";
  return brisol::Utf8ToWide(info->remote_addr) + L":" + std::to_wstring(info->remote_port);
}

bool IsLoopbackAddress(const std::wstring& address) {
  return address.rfind(L"127.", 0) == 0 && address.find_first_not_of(L"0123456789.") == std::wstring::npos;
}

std::string ErrorDocument(const std::string& message) {
  boost::property_tree::ptree tree;
  tree.put("error", message);
  std::ostringstream text;
  boost::property_tree::write_json(text, tree);
  return text.str();
}

}  // namespace

brisol::LogChannel& ServerLog() { return s_log; }

// A broadcast from any thread reaches the server through this, and never
// owns the server: Detach waits for a delivery under way, and no event
// reaches the server after it.
class HttpServer::ChannelRelay : public notifchannel::INotificationChannel {
 public:
  explicit ChannelRelay(HttpServer& server) : server_(&server) {}
  bool Accepts(const std::string& eventType) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return server_ && server_->Accepts(eventType);
  }
  void Notify(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (server_) server_->Notify(message);
  }
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    server_ = nullptr;
  }

 private:
  std::mutex mutex_;
  HttpServer* server_;
};

IHttpServer& ServerOf(mg_connection* connection) {
  // Valid for the whole request: the server joins its workers before it goes.
  return *static_cast<HttpServer*>(mg_get_user_data(mg_get_context(connection)));
}

std::string RequestHeader(mg_connection* connection, const char* name) {
  const char* value = mg_get_header(connection, name);
  return value ? value : std::string();
}

RequestBody ReadRequestBody(mg_connection* connection) {
  RequestBody body;
  const BodyLength length = ParseContentLength(mg_get_header(connection, "Content-Length"));
  if (length.invalid) {
    body.status = 400;
    return body;
  }
  if (length.tooLarge) {
    body.status = 413;
    return body;
  }
  // Without a length (a chunked body) as much as comes, up to one byte past
  // the bound, which tells a longer body.
  const std::size_t wanted = length.length ? *length.length : kMaxRequestBody + 1;
  if (!length.length && RequestHeader(connection, "Transfer-Encoding").empty()) return body;
  body.bytes.resize(wanted);
  std::size_t got = 0;
  while (got < wanted) {
    const int n = mg_read(connection, body.bytes.data() + got, wanted - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  body.bytes.resize(got);
  if (got > kMaxRequestBody) {
    body.status = 413;
    body.bytes.clear();
  }
  return body;
}

HttpServer::HttpServer(HttpServerSettings settings)
    : settings_(std::move(settings)),
      switcher_(std::make_unique<ThreadSwitcher>()),
      discoveryFactory_([] { return ServiceDiscoveryManager::Create(); }),
      filter_(settings_.notificationFilter),
      admission_(geteuid(), kMaxConnectionsPerPeer),
      relay_(boost::make_shared<ChannelRelay>(*this)) {
  guard_.allowedOrigins = settings_.allowedOrigins;
}

HttpServer::~HttpServer() {
  relay_->Detach();
  // Handlers waiting for the GUI thread end first, or the workers could
  // not be joined.
  switcher_->Close();
  StopCivetweb();
  announcer_.reset();
}

void HttpServer::SetDiscoveryFactory(std::function<std::unique_ptr<IServiceDiscovery>()> factory) {
  discoveryFactory_ = std::move(factory);
}

std::uint16_t HttpServer::Start() {
  if (port_ != 0) return port_;
  std::wstring address = settings_.address;
  if (!address.empty() && !IsLoopbackAddress(address)) {
    BLOG_WARNING(s_log) << L"The web server listens on the loopback address only, not on " << address;
    address.clear();
  }
  if (address.empty()) address = L"127.0.0.1";
  const std::string root = brisol::WideToUtf8(settings_.documentRoot);
  const std::string threads = std::to_string(kWorkers);
  mg_callbacks callbacks{};
  callbacks.begin_request = &HttpServer::BeginRequest;
  callbacks.log_message = &HttpServer::LogMessage;
  for (int candidate = settings_.port; candidate > 0 && candidate < 65535; ++candidate) {
    const std::string ports = brisol::WideToUtf8(address) + ":" + std::to_string(candidate);
    std::vector<const char*> options = {"listening_ports", ports.c_str(),
                                        "num_threads", threads.c_str(),
                                        "enable_directory_listing", "no",
                                        "enable_keep_alive", "no",
                                        // Bounds every read and write of a connection: the
                                        // headers, each wait for more of a body, and a WebSocket
                                        // frame to a client that does not read. Over the loopback
                                        // a program that means to talk writes at once.
                                        "request_timeout_ms", kIoTimeout.c_str(),
                                        // An idle WebSocket is pinged; one that does not answer is closed.
                                        "websocket_timeout_ms", "30000",
                                        "enable_websocket_ping_pong", "yes",
                                        "access_control_list", "-0.0.0.0/0,+127.0.0.0/8",
                                        "max_request_size", "16384"};
    if (!root.empty()) {
      options.push_back("document_root");
      options.push_back(root.c_str());
    }
    options.push_back(nullptr);
    guard_.port = static_cast<std::uint16_t>(candidate);
    admission_.SetPort(guard_.port);
    context_ = mg_start(&callbacks, this, options.data());
    if (context_) {
      port_ = static_cast<std::uint16_t>(candidate);
      break;
    }
    if (!settings_.tryNextPort) break;
  }
  if (!context_) {
    admission_.SetPort(0);
    return 0;
  }
  mg_set_websocket_handler(context_.load(), "**", &HttpServer::WebSocketConnect, &HttpServer::WebSocketReady,
                           &HttpServer::WebSocketData, &HttpServer::WebSocketClose, this);
  BLOG_INFO(s_log) << L"Web server listening on " << address << L":" << port_;
  if (!relayRegistered_) {
    notifchannel::NotificationChannelManager::Instance()->AddChannel(
        boost::weak_ptr<notifchannel::INotificationChannel>(relay_));
    relayRegistered_ = true;
  }
  announcer_.reset();
  if (discoveryFactory_) {
    announcer_ = discoveryFactory_();
    if (announcer_) announcer_->Start(port_);
  }
  return port_;
}

void HttpServer::Stop() {
  if (announcer_) announcer_->Stop();
  // A handler waiting for this (the GUI) thread ends first, or its worker
  // could not be joined; once they are, a fresh switcher serves the next run.
  switcher_->Close();
  StopCivetweb();
  switcher_ = std::make_unique<ThreadSwitcher>();
}

void HttpServer::StopCivetweb() {
  port_ = 0;
  if (!context_) return;
  admission_.WakeForStop();
  mg_stop(context_.exchange(nullptr));
  admission_.SetPort(0);
  std::lock_guard<std::mutex> lock(clientsMutex_);
  clients_.clear();
}

void HttpServer::AddHandler(const std::wstring& uri, IRequestHandler* handler) {
  if (!context_) return;
  mg_set_request_handler(context_.load(), brisol::WideToUtf8(uri).c_str(), &HttpServer::DispatchRequest, handler);
}

void HttpServer::RemoveHandler(const std::wstring& uri) {
  if (!context_) return;
  mg_set_request_handler(context_.load(), brisol::WideToUtf8(uri).c_str(), nullptr, nullptr);
}

void HttpServer::SendResponse(mg_connection* connection, int status, ContentType type, std::string body) {
  std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + ReasonText(status) + "\r\n";
  if (!body.empty() && type != ContentType::None) {
    reply += std::string("Content-Type: ") + TypeText(type) + "\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body;
  } else {
    reply += "\r\n";
  }
  mg_write(connection, reply.data(), reply.size());
}

void HttpServer::SendResponse(mg_connection* connection, int status) {
  SendResponse(connection, status, ContentType::None, std::string());
}

IThreadSwitcher& HttpServer::GetThreadSwitcher() { return *switcher_; }

void HttpServer::SetNotificationFilter(const std::unordered_set<std::string>& filter) {
  std::lock_guard<std::mutex> lock(filterMutex_);
  filter_ = filter;
}

std::unordered_set<std::string> HttpServer::GetNotificationFilter() const {
  std::lock_guard<std::mutex> lock(filterMutex_);
  return filter_;
}

std::size_t HttpServer::GetWebSocketCount() const {
  std::lock_guard<std::mutex> lock(clientsMutex_);
  return static_cast<std::size_t>(
      std::count_if(clients_.begin(), clients_.end(), [](const auto& client) { return !client->IsDropped(); }));
}

bool HttpServer::Accepts(const std::string& eventType) {
  std::lock_guard<std::mutex> lock(filterMutex_);
  if (filter_.empty()) return eventType == "searchResult";
  return filter_.count("all") > 0 || filter_.count(eventType) > 0;
}

void HttpServer::Notify(const std::string& message) {
  if (!context_) return;
  const auto shared = std::make_shared<const std::string>(message);
  std::lock_guard<std::mutex> lock(clientsMutex_);
  for (const auto& client : clients_) {
    if (client->IsDropped()) continue;
    BLOG_INFO_PER_MESSAGE(s_log) << L"Sending to Websocket: " << brisol::Utf8ToWide(client->Peer());
    // A dropped client stays listed until civetweb closes its connection,
    // so that its writer ends before the connection goes.
    if (!client->Queue(shared)) {
      BLOG_INFO(s_log) << L"Websocket dropped, it does not read its events: " << brisol::Utf8ToWide(client->Peer());
    }
  }
}

std::shared_ptr<WebSocketClient> HttpServer::FindClient(const mg_connection* connection) const {
  std::lock_guard<std::mutex> lock(clientsMutex_);
  for (const auto& client : clients_) {
    if (client->Connection() == connection) return client;
  }
  return nullptr;
}

bool HttpServer::Guard(mg_connection* connection) {
  const mg_request_info* info = mg_get_request_info(connection);
  const char* refusal = nullptr;
  // Connections of other users are refused as they are accepted
  // (LoopbackAdmission); this stands for one that came before the gate
  // knew the port.
  const std::optional<uid_t> peer =
      info ? platform::LoopbackPeerUser("127.0.0.1", info->server_port, info->remote_addr, info->remote_port)
           : std::nullopt;
  if (!peer || *peer != geteuid()) {
    refusal = "another user's program";
  } else if (!guard_.IsAllowedHost(mg_get_header(connection, "Host"))) {
    refusal = "a Host that is not this server";
  } else if (!guard_.IsAllowedOrigin(mg_get_header(connection, "Origin"))) {
    refusal = "an origin that may not use this server";
  }
  if (!refusal) return true;
  BLOG_INFO(s_log) << L"Refusing a request from " << PeerOf(connection) << L": " << brisol::Utf8ToWide(refusal);
  SendResponse(connection, 403, ContentType::ApplicationJson, ErrorDocument("forbidden"));
  return false;
}

int HttpServer::BeginRequest(mg_connection* connection) {
  auto* server = static_cast<HttpServer*>(mg_get_user_data(mg_get_context(connection)));
  return server->Guard(connection) ? 0 : 403;
}

int HttpServer::LogMessage(const mg_connection*, const char* message) {
  // A port in use is tried again on the next; other messages go to the log.
  if (message && !std::strstr(message, "bind")) BLOG_INFO(s_log) << L"civetweb: " << brisol::Utf8ToWide(message);
  return 1;
}

int HttpServer::DispatchRequest(mg_connection* connection, void* data) {
  auto* handler = static_cast<IRequestHandler*>(data);
  const mg_request_info* info = mg_get_request_info(connection);
  if (!handler || !info || !info->request_method) return 0;
  const std::string method = info->request_method;
  bool handled = false;
  try {
    if (method == "GET") {
      handled = handler->HandleGet(connection);
    } else if (method == "POST") {
      handled = handler->HandlePost(connection);
    } else if (method == "PUT") {
      handled = handler->HandlePut(connection);
    } else if (method == "DELETE") {
      handled = handler->HandleDelete(connection);
    }
  } catch (const std::exception& e) {
    // Nothing a handler throws may end the worker, and with it the program.
    BLOG_ERROR(s_log) << L"A request handler failed: " << brisol::Utf8ToWide(e.what());
    return 0;
  }
  return handled ? 1 : 0;
}

int HttpServer::WebSocketConnect(const mg_connection*, void* data) {
  auto* server = static_cast<HttpServer*>(data);
  // Past the bound the upgrade is refused, so that plain requests keep
  // workers to run on; a dropped client holds its worker until it closes.
  std::lock_guard<std::mutex> lock(server->clientsMutex_);
  return server->clients_.size() >= kMaxWebSocketClients ? 1 : 0;
}

void HttpServer::WebSocketReady(mg_connection* connection, void* data) {
  auto* server = static_cast<HttpServer*>(data);
  const std::wstring peer = PeerOf(connection);
  auto client = std::make_shared<WebSocketClient>(connection, brisol::WideToUtf8(peer), kMaxQueuedMessages,
                                                  kMaxQueuedBytes);
  std::lock_guard<std::mutex> lock(server->clientsMutex_);
  server->clients_.push_back(std::move(client));
  BLOG_INFO(s_log) << L"New websocket attached: " << peer;
}

int HttpServer::WebSocketData(mg_connection* connection, int bits, char* data, std::size_t length, void* user) {
  auto* server = static_cast<HttpServer*>(user);
  const std::shared_ptr<WebSocketClient> client = server->FindClient(connection);
  if (!client || client->IsDropped()) return 0;
  // A message may come in fragments, with control frames between them.
  FrameJoiner::Result frame = client->Joiner().Add(bits, data, length);
  switch (frame.outcome) {
    case FrameJoiner::Outcome::Partial:
      return 1;
    case FrameJoiner::Outcome::Close:
      BLOG_INFO(s_log) << L"Websocket message too long or out of order, closing: " << PeerOf(connection);
      return 0;
    case FrameJoiner::Outcome::Control:
      // civetweb answers a ping itself.
      return frame.opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE ? 0 : 1;
    case FrameJoiner::Outcome::Message:
      break;
  }
  if (frame.opcode != MG_WEBSOCKET_OPCODE_TEXT) return 1;
  BLOG_INFO_PER_MESSAGE(s_log) << L"Got web socket data: " << brisol::Utf8ToWide(frame.message);
  if (const std::optional<std::string> reply = AnswerClientMessage(frame.message)) {
    client->WriteNow(MG_WEBSOCKET_OPCODE_TEXT, reply->data(), reply->size());
  }
  return 1;
}

void HttpServer::WebSocketClose(const mg_connection* connection, void* data) {
  auto* server = static_cast<HttpServer*>(data);
  std::shared_ptr<WebSocketClient> client;
  {
    std::lock_guard<std::mutex> lock(server->clientsMutex_);
    const auto found = std::find_if(server->clients_.begin(), server->clients_.end(),
                                    [&](const auto& entry) { return entry->Connection() == connection; });
    if (found != server->clients_.end()) {
      client = *found;
      server->clients_.erase(found);
      BLOG_INFO(s_log) << L"Websocket disconnected: " << PeerOf(connection);
    }
  }
  if (client) client->Close();
}

}  // namespace mdl::webserver
