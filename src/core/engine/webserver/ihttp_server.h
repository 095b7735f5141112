#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct mg_connection;
class IThreadSwitcher;

namespace mdl::webserver {

enum class ContentType { None, ApplicationJson, TextPlain };

// How the engine's local web server starts. A port of 0 or less: the engine
// makes no server.
struct HttpServerSettings {
  int port = 0;
  // Only a loopback address is taken; anything else is replaced by
  // 127.0.0.1, since the server answers this machine alone.
  std::wstring address;
  bool tryNextPort = true;
  // The embedded web applications' files; empty: no files are served.
  std::wstring documentRoot;
  // Web origins beside the server's own that may open WebSockets and send
  // requests that change something ("http://host:port").
  std::vector<std::string> allowedOrigins;
  // The event types the WebSocket clients get ("all": every type); empty:
  // only "searchResult".
  std::unordered_set<std::string> notificationFilter;
  // The hosts the HTTP proxy may reach ("host" or "host:port").
  std::vector<std::string> proxyHosts;
};

// A handler for the requests under one URI pattern; each operation runs on
// a worker thread of the server and answers true when it has written the
// reply. False leaves the request to the server: a file of the document
// root, or an error reply.
class IRequestHandler {
 public:
  virtual ~IRequestHandler() = default;
  virtual bool HandleGet(mg_connection*) { return false; }
  virtual bool HandlePost(mg_connection*) { return false; }
  virtual bool HandlePut(mg_connection*) { return false; }
  virtual bool HandleDelete(mg_connection*) { return false; }
};

// The engine's local HTTP and WebSocket server on the loopback address.
// Start, Stop, AddHandler and RemoveHandler belong to the thread that made
// it (the GUI thread); the rest may be called from any thread.
class IHttpServer {
 public:
  virtual ~IHttpServer() = default;
  // The bound port, or 0 when no port could be bound.
  virtual std::uint16_t Start() = 0;
  virtual void Stop() = 0;
  virtual std::uint16_t GetPort() const = 0;
  // The handler stays the caller's and must outlive the server's run.
  virtual void AddHandler(const std::wstring& uri, IRequestHandler* handler) = 0;
  virtual void RemoveHandler(const std::wstring& uri) = 0;
  // One complete reply: status line, and Content-Type and Content-Length
  // when there is a body and a type.
  virtual void SendResponse(mg_connection* connection, int status, ContentType type, std::string body) = 0;
  virtual void SendResponse(mg_connection* connection, int status) = 0;
  // Work for the GUI thread; closed when the server goes, so that a
  // handler waiting for it ends.
  virtual IThreadSwitcher& GetThreadSwitcher() = 0;
  virtual void SetNotificationFilter(const std::unordered_set<std::string>& filter) = 0;
  virtual std::unordered_set<std::string> GetNotificationFilter() const = 0;
  // The WebSocket clients attached now.
  virtual std::size_t GetWebSocketCount() const = 0;
};

// The request body as the handlers read it: what Content-Length announces
// (a chunked body: what comes, up to the bound), never more than
// kMaxRequestBody. Status 0 when the body is read, else the reply's status:
// 413 for a longer body, 400 for a length that is no number.
struct RequestBody {
  int status = 0;
  std::string bytes;
};
RequestBody ReadRequestBody(mg_connection* connection);

// The server the request came to, for its handler while it serves the
// request. A handler never owns the server: the server's last owner ends
// the workers, on its own thread, and a worker that held the last
// reference would have to end itself.
IHttpServer& ServerOf(mg_connection* connection);

// The value of a request header, empty when absent.
std::string RequestHeader(mg_connection* connection, const char* name);

}  // namespace mdl::webserver
