/*
 * Speaks to the running program through asynchronous D-Bus calls and turns the replies into a
 * ProgramState or a CallOutcome. Both public requests ask GetStatus first and go on only when it
 * answers 0; each further call starts inside the callback of the one before, so a chain runs
 * strictly in order. What a chain gathers lives in captured copies or a shared state, because the
 * function that began it has long returned. All calls share one cancellable, and the destructor
 * cancels it, so no callback uses a client that is gone.
 */
#include "core/program_link.h"

#include <gio/gio.h>

#include <memory>

#include "core/text.h"

namespace pellwick {

// What one request brought: its value, or the D-Bus error's name.
struct AppRemoteClient::Reply {
  // Owned here and released by the destructor; null when the call failed, so `error` is tested
  // first.
  GVariant* value = nullptr;
  std::string error;
  ~Reply() {
    if (value) g_variant_unref(value);
  }
  // A timeout is not in this list: a program that hangs counts as running but not signed in, and
  // PlaceCall then answers notSignedIn.
  bool NoProgram() const {
    // No owner of the name, or an owner that has no such object.
    return error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           error == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           error == "org.freedesktop.DBus.Error.UnknownObject" ||
           error == "org.freedesktop.DBus.Error.UnknownInterface" ||
           error == "org.freedesktop.DBus.Error.UnknownMethod";
  }
};

AppRemoteClient::AppRemoteClient(GDBusConnection* connection, int timeoutMs)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), cancellable_(g_cancellable_new()), timeoutMs_(timeoutMs) {}

// The callbacks still run after this object is gone; they leave at the "cancelled" test, before
// `done` could use its captured `this`.
AppRemoteClient::~AppRemoteClient() {
  // Requests still out end in "cancelled" and report to nobody.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  g_object_unref(connection_);
}

// `parameters` is null or a fresh floating variant, which the D-Bus call takes over. The Reply
// lasts only while `done` runs, so `done` must copy out what it wants to keep.
void AppRemoteClient::Call(const char* interface, const char* method, void* parameters,
                           std::function<void(Reply&)> done) {
  // The C callback carries one pointer only, so the function moves to the heap; the unique_ptr in
  // the callback frees it on every path, the cancelled one included.
  auto* pending = new std::function<void(Reply&)>(std::move(done));
  // No reply type is given, so any type comes through and each caller checks the signature before
  // it unpacks.
  g_dbus_connection_call(
      connection_, kBusName, kObjectPath, interface, method, static_cast<GVariant*>(parameters), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Reply&)>> done(static_cast<std::function<void(Reply&)>*>(data));
        Reply reply;
        GError* error = nullptr;
        reply.value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (error != nullptr) {
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          // An error from the bus has a name, which NoProgram() compares; a local one, such as a
          // timeout, has none, and its message stands in.
          gchar* name = g_dbus_error_get_remote_error(error);
          reply.error = name ? name : (error->message ? error->message : "error");
          g_free(name);
          g_error_free(error);
          if (cancelled) return;  // the client is gone
        }
        (*done)(reply);
      },
      pending);
}

void AppRemoteClient::QueryState(std::function<void(const ProgramState&)> done) {
  Call(kRemoteInterface, "GetStatus", nullptr, [this, done = std::move(done)](Reply& status) {
    auto state = std::make_shared<ProgramState>();
    state->running = !status.NoProgram();
    if (status.error.empty() && g_variant_is_of_type(status.value, G_VARIANT_TYPE("(u)"))) {
      // Starts as "not signed in"; only a reply of 0 changes that.
      guint32 value = 1;
      g_variant_get(status.value, "(u)", &value);
      state->signedIn = value == 0;
    }
    if (!state->signedIn) {
      done(*state);
      return;
    }
    // A failure from here on does not end the chain: the optional stays absent and the next step
    // still runs, so `done` hears a partial state.
    Call(kResourcesInterface, "GetStrings", nullptr, [this, state, done](Reply& strings) {
      if (strings.error.empty() && g_variant_is_of_type(strings.value, G_VARIANT_TYPE("(a(is))"))) {
        std::map<int, std::wstring> texts;
        GVariantIter* iter = nullptr;
        g_variant_get(strings.value, "(a(is))", &iter);
        gint32 id = 0;
        const gchar* text = nullptr;
        // "&s" lends a pointer into the reply, valid only while the reply lives; FromUtf8 makes
        // the copy.
        while (g_variant_iter_next(iter, "(i&s)", &id, &text)) {
          texts.emplace(id, FromUtf8(text));  // the first of an id wins
        }
        g_variant_iter_free(iter);
        state->texts = std::move(texts);
      }
      Call(kRemoteInterface, "GetAnswerPlaces", nullptr, [state, done](Reply& places) {
        if (places.error.empty() && g_variant_is_of_type(places.value, G_VARIANT_TYPE("(a(sss))"))) {
          std::vector<AnswerPlace> list;
          GVariantIter* iter = nullptr;
          g_variant_get(places.value, "(a(sss))", &iter);
          const gchar *type = nullptr, *label = nullptr, *uri = nullptr;
          while (g_variant_iter_next(iter, "(&s&s&s)", &type, &label, &uri)) {
            list.push_back({FromUtf8(type), FromUtf8(label), FromUtf8(uri)});
          }
          g_variant_iter_free(iter);
          state->answerPlaces = std::move(list);
        }
        done(*state);
      });
    });
  });
}

void AppRemoteClient::PlaceCall(const std::wstring& number, const std::wstring& answerPlaceType,
                                std::function<void(CallOutcome)> done) {
  // The status is asked afresh for each call, as an earlier QueryState may be out of date.
  Call(kRemoteInterface, "GetStatus", nullptr,
       [this, number, answerPlaceType, done = std::move(done)](Reply& status) {
         if (status.NoProgram()) return done(CallOutcome::notRunning);
         guint32 value = 1;
         if (status.error.empty() && g_variant_is_of_type(status.value, G_VARIANT_TYPE("(u)"))) {
           g_variant_get(status.value, "(u)", &value);
         }
         if (value != 0) return done(CallOutcome::notSignedIn);
         const std::string dial = ToUtf8(number);
         // The temporary strings may go after this statement, since g_variant_new copies them. The
         // signature must match the method chosen below: one text for PlaceCall, two with an
         // answer place.
         GVariant* parameters = answerPlaceType.empty()
                                    ? g_variant_new("(s)", dial.c_str())
                                    : g_variant_new("(ss)", dial.c_str(), ToUtf8(answerPlaceType).c_str());
         Call(kRemoteInterface, answerPlaceType.empty() ? "PlaceCall" : "PlaceCallUsingAnswerPlace", parameters,
              [done](Reply& placed) {
                // The error test comes first because `value` is null after a failure.
                if (!placed.error.empty() || !g_variant_is_of_type(placed.value, G_VARIANT_TYPE("(b)"))) {
                  return done(CallOutcome::failed);
                }
                gboolean yes = FALSE;
                g_variant_get(placed.value, "(b)", &yes);
                done(yes ? CallOutcome::placed : CallOutcome::declined);
              });
       });
}

}  // namespace pellwick
