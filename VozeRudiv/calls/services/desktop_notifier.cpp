/*
 * Talks to the desktop's notification server over the session bus without waiting for its answers.
 * Each notification is an entry in one map under an id given out here, while the server's own id
 * arrives later in the answer to Notify. Renames and closes asked for in between are noted on the
 * entry and carried out when that answer comes. Signals from the server carry its id, are matched
 * back to an entry, and either run one of the entry's actions or remove it.
 */
#include "calls/services/desktop_notifier.h"

#include <map>

#include <boost/format.hpp>
#include <gio/gio.h>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"

namespace gui {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

constexpr guchar kUrgencyNormal = 1;
constexpr guchar kUrgencyCritical = 2;

std::string Utf8(const std::wstring& text) { return brisol::WideToUtf8(text); }

std::wstring CallSummary(const std::wstring& caller) {
  // A translation that asks for more than one argument, such as "%1% %2%", makes the formatting
  // throw, and the English wording is used instead.
  const std::wstring format = wxGetTranslation("%1% is calling").ToStdWstring();
  try {
    return (boost::wformat(format) % caller).str();
  } catch (const boost::io::format_error&) {
    return caller + L" is calling";
  }
}

}  // namespace

// Has to be owned by a shared_ptr, since Send takes a weak pointer to it for the answer that comes
// later.
struct DesktopNotifier::Impl : std::enable_shared_from_this<Impl> {
  struct Entry {
    Actions actions;
    // The server's id once Notify has answered; 0 before.
    guint32 serverId = 0;
    // Set by Close while serverId is still 0. The entry stays in the map so that OnNotified can
    // find it and close the notification.
    bool closeWhenKnown = false;
    // What it shows, for a change of it.
    std::string summary;
    std::string body;
    bool call = false;
    // Changed before Notify answered: sent again with the server's id.
    bool resendWhenKnown = false;
  };

  std::string applicationName;
  std::string desktopEntry;
  GDBusConnection* bus = nullptr;
  // Shared by the Notify calls; the destructor cancels those still under way.
  GCancellable* cancellable = g_cancellable_new();
  guint actionSubscription = 0;
  guint closedSubscription = 0;
  Id nextId = 1;
  std::map<Id, Entry> entries;

  // The signal subscriptions hold a plain pointer to this object, so they have to end before it
  // does. A cancelled Notify still reaches OnNotified, which finds its weak pointer expired and
  // touches no member.
  ~Impl() {
    g_cancellable_cancel(cancellable);
    if (bus) {
      if (actionSubscription) g_dbus_connection_signal_unsubscribe(bus, actionSubscription);
      if (closedSubscription) g_dbus_connection_signal_unsubscribe(bus, closedSubscription);
      g_object_unref(bus);
    }
    g_object_unref(cancellable);
  }

  void Connect() {
    GError* error = nullptr;
    // Waits for the connection and returns a reference that the destructor gives back. On failure
    // bus stays null, which the other methods test before they send.
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      BLOG_WARNING(brisol::log_channel::gui) << L"No desktop notifications: "
                                             << brisol::Utf8ToWide(error ? error->message : "no session bus");
      if (error) g_error_free(error);
      return;
    }
    // A well-known sender: GDBus delivers only what the name's current
    // owner sends, so no other client of the bus can answer or decline.
    actionSubscription = g_dbus_connection_signal_subscribe(
        bus, kService, kInterface, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnSignal, this,
        nullptr);
    closedSubscription = g_dbus_connection_signal_subscribe(
        bus, kService, kInterface, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnSignal,
        this, nullptr);
  }

  Id Show(const std::string& summary, const std::string& body, bool call, Actions actions) {
    // Ids start at 1, which keeps 0 free to mean no notification.
    const Id id = nextId++;
    Entry& entry = entries[id];
    entry.actions = std::move(actions);
    entry.summary = summary;
    entry.body = body;
    entry.call = call;
    // Without a bus the entry is kept all the same, so the id stays valid for Rename and Close.
    if (bus) Send(id, entry);
    return id;
  }

  void Rename(Id id, const std::string& summary) {
    auto it = entries.find(id);
    if (it == entries.end() || it->second.closeWhenKnown) return;
    it->second.summary = summary;
    if (!bus) return;
    // Sending now would pass 0 as the id to replace, and the server would show a second
    // notification beside the first.
    if (it->second.serverId == 0) {
      it->second.resendWhenKnown = true;
      return;
    }
    Send(id, it->second);
  }

  // Notify for the entry, in place of its notification once the server has
  // given it an id.
  void Send(Id id, const Entry& entry) {
    const std::string& summary = entry.summary;
    const std::string& body = entry.body;
    const bool call = entry.call;
    GVariantBuilder actionList;
    // The element type is given here because a plain notice adds no actions, and an empty array
    // could not be typed from its contents.
    g_variant_builder_init(&actionList, G_VARIANT_TYPE("as"));
    if (call) {
      const std::string answer = wxGetTranslation("Answer").ToStdString(wxConvUTF8);
      const std::string decline = wxGetTranslation("Decline").ToStdString(wxConvUTF8);
      // Pairs of key and label; "default" is a click on the notification.
      g_variant_builder_add(&actionList, "s", "default");
      g_variant_builder_add(&actionList, "s", "");
      g_variant_builder_add(&actionList, "s", "answer");
      g_variant_builder_add(&actionList, "s", answer.c_str());
      g_variant_builder_add(&actionList, "s", "decline");
      g_variant_builder_add(&actionList, "s", decline.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The notification protocol expects the urgency as a byte, not as an int.
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(call ? kUrgencyCritical : kUrgencyNormal));
    if (!desktopEntry.empty()) {
      g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktopEntry.c_str()));
    }
    if (call) g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("call.incoming"));
    // Servers that take markup read it in the body: a caller's name is text.
    gchar* escapedBody = g_markup_escape_text(body.c_str(), -1);
    // In order: sender, id to replace, icon, summary, body, actions, hints and time-out. An id of
    // 0 asks for a new notification; once the server has answered with 42, say, a later Send
    // passes 42 and changes that one in place. A time-out of 0 keeps a call on screen, and -1
    // leaves the time to the server. The call copies the strings and uses up both builders, so the
    // escaped body can be freed right after.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", applicationName.c_str(), entry.serverId, "call-start",
                                         summary.c_str(), escapedBody, &actionList, &hints, call ? 0 : -1);
    g_free(escapedBody);
    // OnNotified owns and frees this pair. The weak pointer lets the notifier go away while the
    // answer is outstanding.
    auto* pending = new std::pair<std::weak_ptr<Impl>, Id>(weak_from_this(), id);
    g_dbus_connection_call(bus, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &Impl::OnNotified, pending);
  }

  static void OnNotified(GObject* source, GAsyncResult* result, gpointer data) {
    // Taking ownership first frees the pair on every way out of the function.
    std::unique_ptr<std::pair<std::weak_ptr<Impl>, Id>> pending(static_cast<std::pair<std::weak_ptr<Impl>, Id>*>(data));
    GError* error = nullptr;
    // Finished even if the notifier is gone, because the reply or the error has to be released
    // here.
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    std::shared_ptr<Impl> self = pending->first.lock();
    if (!reply) {
      // A cancelled call comes from the destructor and is no failure to report. After any other
      // error the entry goes, and a later Close of its id does nothing.
      if (self && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        BLOG_WARNING(brisol::log_channel::gui) << L"The desktop did not show a notification: "
                                               << brisol::Utf8ToWide(error->message);
        self->entries.erase(pending->second);
      }
      g_error_free(error);
      return;
    }
    guint32 serverId = 0;
    g_variant_get(reply, "(u)", &serverId);
    g_variant_unref(reply);
    if (!self) return;
    auto it = self->entries.find(pending->second);
    // A close sent while the answer to a rename was outstanding has already removed the entry.
    if (it == self->entries.end()) return;
    it->second.serverId = serverId;
    // Closing goes before resending: if Close and Rename both came before the answer, the new text
    // no longer matters.
    if (it->second.closeWhenKnown) {
      self->SendClose(serverId);
      self->entries.erase(it);
    } else if (it->second.resendWhenKnown) {
      // Cleared before sending, so that the answer to this second Notify does not cause a third.
      // The server id is set by now, so the text is replaced in place.
      it->second.resendWhenKnown = false;
      self->Send(it->first, it->second);
    }
  }

  void SendClose(guint32 serverId) {
    // No cancellable is passed, so the destructor's cancel does not take back a close already
    // asked for. Its result is not looked at.
    g_dbus_connection_call(bus, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", serverId),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  void Close(Id id) {
    auto it = entries.find(id);
    if (it == entries.end()) return;
    if (!bus) {
      entries.erase(it);
      return;
    }
    if (it->second.serverId == 0) {
      // Notify has not answered: close the notification when it does.
      it->second.actions = Actions();
      it->second.closeWhenKnown = true;
      return;
    }
    SendClose(it->second.serverId);
    // Removed without waiting for the server; its NotificationClosed signal then matches no entry.
    entries.erase(it);
  }

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The type is checked first because g_variant_get needs a format that fits the value.
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      guint32 serverId = 0;
      const gchar* action = nullptr;
      // "&s" lends a pointer into the parameters, which must not be freed. OnAction receives its
      // own copy as a string.
      g_variant_get(parameters, "(u&s)", &serverId, &action);
      self->OnAction(serverId, action ? action : "");
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 serverId = 0, reason = 0;
      g_variant_get(parameters, "(uu)", &serverId, &reason);
      // The entry goes whatever the reason: expired, dismissed or closed on request.
      self->Forget(serverId);
    }
  }

  std::map<Id, Entry>::iterator Find(guint32 serverId) {
    // 0 marks entries still waiting for their answer, so a search for it would hit one of those.
    if (serverId == 0) return entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->second.serverId == serverId) return it;
    }
    return entries.end();
  }

  void Forget(guint32 serverId) {
    auto it = Find(serverId);
    if (it != entries.end()) entries.erase(it);
  }

  void OnAction(guint32 serverId, const std::string& action) {
    auto it = Find(serverId);
    if (it == entries.end()) return;
    BLOG_INFO(brisol::log_channel::userinteraction) << L"Desktop notification action " << brisol::Utf8ToWide(action);
    // The action is copied out and run last, because it may call back into the notifier and the
    // entry may be gone by then. Answering a call, for example, can change its state and lead to
    // Close for the same id, which then finds no entry. A "default" click leaves the entry in
    // place until the server reports it closed.
    std::function<void()> run;
    if (action == "answer") {
      run = it->second.actions.answer;
    } else if (action == "decline") {
      run = it->second.actions.decline;
    } else if (action == "default") {
      run = it->second.actions.open;
    }
    // Servers close a notification whose action was chosen; its other
    // actions are over.
    if (action == "answer" || action == "decline") entries.erase(it);
    if (run) run();
  }
};

DesktopNotifier::DesktopNotifier(std::wstring applicationName, std::wstring desktopEntry)
    : impl_(std::make_shared<Impl>()) {
  // The names are set before connecting, and Send reads them for each notification.
  impl_->applicationName = Utf8(applicationName);
  impl_->desktopEntry = Utf8(desktopEntry);
  impl_->Connect();
}

DesktopNotifier::~DesktopNotifier() = default;

DesktopNotifier::Id DesktopNotifier::ShowIncomingCall(const std::wstring& caller, const std::wstring& details,
                                                      Actions actions) {
  return impl_->Show(Utf8(CallSummary(caller)), Utf8(details), true, std::move(actions));
}

void DesktopNotifier::RenameIncomingCall(Id id, const std::wstring& caller) {
  impl_->Rename(id, Utf8(CallSummary(caller)));
}

DesktopNotifier::Id DesktopNotifier::ShowNotice(const std::wstring& summary, const std::wstring& body) {
  return impl_->Show(Utf8(summary), Utf8(body), false, Actions());
}

void DesktopNotifier::Close(Id id) { impl_->Close(id); }

// Counts entries, with or without a bus behind them.
std::size_t DesktopNotifier::OpenCount() const { return impl_->entries.size(); }

}  // namespace gui
