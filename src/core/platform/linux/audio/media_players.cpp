/*
 * Pauses playing media players through a chain of asynchronous D-Bus calls: connect, list the bus
 * names, ask each player for its status, and send Pause to those that are playing. The steps share
 * one PauseRound, which counts the operations under way and reports the paused names when the
 * count reaches zero. Each callback starts its follow-up calls before it counts itself out, so the
 * count cannot reach zero early. The count and the list have no lock, because the callbacks run on
 * the main context of the thread that began the round.
 */
#include "platform/linux/audio/media_players.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/glib_ptr.h"

namespace wave {

namespace {

constexpr int kCallTimeoutMs = 2000;
constexpr char kPlayerPrefix[] = "org.mpris.MediaPlayer2.";
constexpr char kPlayerPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

// The close is asynchronous and GIO holds its own reference until it is done, so dropping ours
// right away is fine.
struct ConnectionClose {
  void operator()(GDBusConnection* connection) const {
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    g_object_unref(connection);
  }
};
typedef glib::VariantPtr Variant;
typedef glib::ErrorPtr Error;

std::wstring Why(const Error& error) { return brisol::Utf8ToWide(error ? error->message : "no answer"); }

// One round of asking, alive until the last answer is in: every call in flight holds it.
class PauseRound : public std::enable_shared_from_this<PauseRound> {
 public:
  explicit PauseRound(PausedPlayersHandler done) : done_(std::move(done)) {}

  void Begin(const std::string& address) {
    std::string busAddress = address;
    if (busAddress.empty()) {
      GError* error = nullptr;
      gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
      const Error owned(error);
      if (!session) {
        BLOG_INFO(log_channel::audio) << L"No session bus to find media players on: " << Why(owned);
        // The count falls from 1 to 0 here, so the handler runs inside PauseMediaPlayers, before
        // that returns.
        Finish();
        return;
      }
      busAddress = session;
      g_free(session);
    }
    // A connection of our own: the shared one would end the program when the bus goes away.
    g_dbus_connection_new_for_address(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &PauseRound::OnBus, new Ticket{shared_from_this(), std::string()});
  }

 private:
  // Callback data of one asynchronous operation: its reference keeps the round alive, and the name
  // tells which player answered.
  struct Ticket {
    std::shared_ptr<PauseRound> round;
    std::string name;
  };

  // Counts the call before sending it; the callback must match it with one Finish. Floating
  // parameters, as g_variant_new returns them, are consumed by the call. The no-auto-start flag
  // keeps a question from launching a service that is not running, and a timeout arrives as an
  // error reply, so a silent player is counted out too.
  void Call(const std::string& name, const char* interface, const char* method, GVariant* parameters,
            const GVariantType* replyType, GAsyncReadyCallback callback) {
    ++outstanding_;
    g_dbus_connection_call(connection_.get(), name.c_str(),
                           name == "org.freedesktop.DBus" ? "/org/freedesktop/DBus" : kPlayerPath, interface,
                           method, parameters, replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                           nullptr, callback, new Ticket{shared_from_this(), name});
  }

  // Takes the reply of a call and the ticket it carried.
  static Variant Reply(GObject* source, GAsyncResult* result, gpointer data, std::unique_ptr<Ticket>& ticket,
                       Error& error) {
    // Owning the ticket from here on frees it when the callback returns, whether the call
    // succeeded or failed.
    ticket.reset(static_cast<Ticket*>(data));
    GError* raw = nullptr;
    Variant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    error.reset(raw);
    return reply;
  }

  static void OnBus(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    PauseRound& round = *ticket->round;
    GError* raw = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &raw);
    const Error error(raw);
    if (!connection) {
      BLOG_INFO(log_channel::audio) << L"Can't reach the session bus to pause media players: " << Why(error);
    } else {
      // Must be stored before Call, which sends on connection_.
      round.connection_.reset(connection);
      round.Call("org.freedesktop.DBus", "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                 &PauseRound::OnNames);
    }
    // With ListNames sent the count goes 1, 2, 1 and the round continues; without a connection it
    // goes from 1 to 0 and the handler gets an empty list.
    round.Finish();
  }

  static void OnNames(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket;
    Error error;
    const Variant reply = Reply(source, result, data, ticket, error);
    PauseRound& round = *ticket->round;
    if (!reply) {
      BLOG_INFO(log_channel::audio) << L"Can't list the session bus's names: " << Why(error);
    } else {
      GVariantIter* names = nullptr;
      g_variant_get(reply.get(), "(as)", &names);
      const gchar* name = nullptr;
      // "&s" lends a pointer into the reply instead of a copy; the ticket made by Call keeps its
      // own string.
      while (g_variant_iter_next(names, "&s", &name)) {
        if (g_str_has_prefix(name, kPlayerPrefix)) {
          round.Call(name, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", kPlayerInterface, "PlaybackStatus"), G_VARIANT_TYPE("(v)"),
                     &PauseRound::OnStatus);
        }
      }
      g_variant_iter_free(names);
    }
    round.Finish();
  }

  static void OnStatus(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket;
    Error error;
    const Variant reply = Reply(source, result, data, ticket, error);
    PauseRound& round = *ticket->round;
    if (reply) {
      GVariant* value = nullptr;
      g_variant_get(reply.get(), "(v)", &value);
      // Unpacking "(v)" hands over a reference to the inner value, which status releases.
      const Variant status(value);
      // The "(v)" reply type lets a player put any type inside, so it is checked before being read
      // as a string.
      if (g_variant_is_of_type(status.get(), G_VARIANT_TYPE_STRING) &&
          g_strcmp0(g_variant_get_string(status.get(), nullptr), "Playing") == 0) {
        round.Call(ticket->name, kPlayerInterface, "Pause", nullptr, nullptr, &PauseRound::OnPaused);
      }
    } else {
      BLOG_DEBUG(log_channel::audio) << L"Media player " << brisol::Utf8ToWide(ticket->name)
                                     << L" did not tell its playback status: " << Why(error);
    }
    round.Finish();
  }

  static void OnPaused(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket;
    Error error;
    const Variant reply = Reply(source, result, data, ticket, error);
    PauseRound& round = *ticket->round;
    if (reply) {
      BLOG_MESSAGE(log_channel::audio) << L"Paused media player " << brisol::Utf8ToWide(ticket->name);
      round.paused_.push_back(ticket->name);
    } else {
      BLOG_INFO(log_channel::audio) << L"Media player " << brisol::Utf8ToWide(ticket->name)
                                    << L" did not pause: " << Why(error);
    }
    round.Finish();
  }

  // With two players, one of them playing, the count is 1 after the connection, 2 after the names,
  // still 2 after the playing one's status (Pause added, status done), 1 after the other's status,
  // and 0 once Pause is answered.
  void Finish() {
    if (--outstanding_ == 0 && done_) {
      done_(paused_);
    }
  }

  PausedPlayersHandler done_;
  std::unique_ptr<GDBusConnection, ConnectionClose> connection_;
  int outstanding_ = 1;  // the connection under way
  std::vector<std::string> paused_;
};

}  // namespace

void PauseMediaPlayers(const std::string& sessionBusAddress, const PausedPlayersHandler& done) {
  // The round must belong to a shared_ptr before Begin calls shared_from_this. This temporary ends
  // with the statement; after that the tickets in flight keep the round alive.
  std::make_shared<PauseRound>(done)->Begin(sessionBusAddress);
}

}  // namespace wave
