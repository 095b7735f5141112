/*
 * Runs Evolution Data Server's source registry and address-book factory as child processes on a
 * session bus, with the process's XDG folders pointed into a temporary directory. The constructor
 * works in a fixed order: environment, bus, registry, factory, then a registry client that Add
 * uses to find or create books. A service counts as started once its name has an owner on the bus.
 * KillFactory and StartFactory replace the factory alone, while the registry and the bus
 * connection stay. GLib errors and expired waits become std::runtime_error through Check or a
 * direct throw.
 */
#include "eds_session.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <libebook/libebook.h>

#include "private_session_bus.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"

namespace edstest {

namespace {

constexpr const char* kRegistry = "/usr/libexec/evolution-source-registry";
constexpr const char* kFactory = "/usr/libexec/evolution-addressbook-factory";
constexpr const char* kRegistryName = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* kFactoryName = "org.gnome.evolution.dataserver.AddressBook10";

// Takes over the error: the message is copied out before the error is freed, because the text
// belongs to it. A failure without an error reads "what: failed".
void Check(bool ok, GError* error, const std::string& what) {
  if (ok) return;
  const std::string message = what + ": " + (error ? error->message : "failed");
  if (error) g_error_free(error);
  throw std::runtime_error(message);
}

// NameHasOwner only asks and does not make the bus start the service. A failed call or one over
// 2000 ms counts as no owner, so a polling caller simply tries again.
bool HasOwner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

// Members are destroyed in reverse order, so the processes go before the bus they talk to, and the
// folder holding their logs goes last.
struct EdsSession::Impl {
  testsupport::TempDir root;
  std::optional<testsupport::ScopedEnv> data, config, cache, runtime, gsettings;
  std::unique_ptr<testsupport::PrivateSessionBus> bus;
  std::optional<testsupport::ScopedEnv> address;
  std::unique_ptr<testsupport::SpawnedProcess> registryProcess, factory;
  GDBusConnection* connection = nullptr;
  ESourceRegistry* registry = nullptr;

  void WaitForName(const char* name) {
    if (!testsupport::RunLoopUntil([&] { return HasOwner(connection, name); }, std::chrono::seconds(20))) {
      throw std::runtime_error(std::string(name) + " did not appear on the test's bus");
    }
  }
};

EdsSession::EdsSession(const std::optional<std::string>& busAddress) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  const std::string root = s.root.Path().string();
  for (const char* sub : {"/data", "/config", "/cache", "/run"}) {
    const std::string folder = root + sub;
    g_mkdir_with_parents(folder.c_str(), 0700);
  }
  s.data.emplace("XDG_DATA_HOME", root + "/data");
  s.config.emplace("XDG_CONFIG_HOME", root + "/config");
  s.cache.emplace("XDG_CACHE_HOME", root + "/cache");
  s.runtime.emplace("XDG_RUNTIME_DIR", root + "/run");
  // No writes into the user's own desktop settings.
  s.gsettings.emplace("GSETTINGS_BACKEND", std::string("memory"));
  if (!busAddress) s.bus = std::make_unique<testsupport::PrivateSessionBus>();
  const std::string address = busAddress ? *busAddress : s.bus->Address();
  // Set before the children are spawned, which inherit it, and before libebook looks up the
  // session bus in this process.
  s.address.emplace("DBUS_SESSION_BUS_ADDRESS", address);
  GError* error = nullptr;
  // A connection apart from GLib's shared one. The message-bus flag makes GLib send the Hello that
  // a bus requires before other calls.
  s.connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  Check(s.connection != nullptr, error, "connecting to the test's bus");
  s.registryProcess = std::make_unique<testsupport::SpawnedProcess>(std::vector<std::string>{kRegistry},
                                                                    root + "/source-registry.log");
  s.WaitForName(kRegistryName);
  StartFactory();
  s.registry = e_source_registry_new_sync(nullptr, &error);
  Check(s.registry != nullptr, error, "the source registry");
}

// Clients of the services are released before the services end, and the factory ends before the
// registry it depends on.
EdsSession::~EdsSession() {
  if (impl_->registry) g_object_unref(impl_->registry);
  impl_->factory.reset();
  impl_->registryProcess.reset();
  if (impl_->connection) g_object_unref(impl_->connection);
}

// Returns only when the factory owns its bus name. Call KillFactory first when replacing one: the
// assignment drops an old process only after the new one has been created.
void EdsSession::StartFactory() {
  impl_->factory = std::make_unique<testsupport::SpawnedProcess>(
      std::vector<std::string>{kFactory}, (impl_->root.Path() / "addressbook-factory.log").string());
  impl_->WaitForName(kFactoryName);
}

// Test for a positive value before signalling: kill() with -1 addresses every process the user may
// signal.
pid_t EdsSession::FactoryPid() const { return impl_->factory ? impl_->factory->Pid() : -1; }

// SIGKILL also ends a factory held by SIGSTOP, where SIGTERM would stay pending. Afterwards
// FactoryPid gives -1 until StartFactory.
void EdsSession::KillFactory() {
  if (impl_->factory) kill(impl_->factory->Pid(), SIGKILL);
  impl_->factory.reset();
}

void EdsSession::Add(const std::vector<Person>& people, const std::string& book) {
  Impl& s = *impl_;
  GError* error = nullptr;
  ESource* source = nullptr;
  if (book.empty()) {
    source = e_source_registry_ref_builtin_address_book(s.registry);
  } else if (!(source = e_source_registry_ref_source(s.registry, book.c_str()))) {
    source = e_source_new_with_uid(book.c_str(), nullptr, &error);
    Check(source != nullptr, error, "a new address book");
    e_source_set_display_name(source, book.c_str());
    e_source_set_parent(source, "local-stub");
    auto* extension = static_cast<ESourceAddressBook*>(e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK));
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
    Check(e_source_registry_commit_source_sync(s.registry, source, nullptr, &error), error, "saving the book");
    // The registry hands out its own object once it has the source.
    g_object_unref(source);
    // The assignment is the condition, so a wait that runs out leaves source null rather than
    // pointing at the object released above.
    testsupport::RunLoopUntil([&] { return (source = e_source_registry_ref_source(s.registry, book.c_str())); },
                              std::chrono::seconds(10));
    if (!source) throw std::runtime_error("the new address book did not appear");
  }
  // The factory has a registry client of its own, which may learn of a new
  // book a moment after ours: until then it knows no source of that UID.
  EBookClient* client = nullptr;
  GError* lastError = nullptr;
  // Each try clears the previous error, so only the last one is reported, and none remains after a
  // success. The -1 means not waiting for the backend to be connected.
  testsupport::RunLoopUntil(
      [&] {
        if (lastError) g_clear_error(&lastError);
        EClient* connected = e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &lastError);
        client = connected ? E_BOOK_CLIENT(connected) : nullptr;
        return client != nullptr;
      },
      std::chrono::seconds(10));
  if (!client) {
    // Released here because Check(false) throws.
    g_object_unref(source);
    Check(false, lastError, "connecting the address book");
  }
  GSList* contacts = nullptr;
  for (const Person& person : people) {
    EContact* contact = e_contact_new();
    const struct {
      EContactField field;
      const std::string& value;
    } fields[] = {
        {E_CONTACT_FULL_NAME, person.fullName},     {E_CONTACT_GIVEN_NAME, person.givenName},
        {E_CONTACT_FAMILY_NAME, person.familyName}, {E_CONTACT_NICKNAME, person.nickname},
        {E_CONTACT_ORG, person.org},                {E_CONTACT_FILE_AS, person.fileAs},
        {E_CONTACT_PHONE_BUSINESS, person.business}, {E_CONTACT_PHONE_HOME, person.home},
        {E_CONTACT_PHONE_MOBILE, person.mobile},     {E_CONTACT_PHONE_OTHER, person.other},
        {E_CONTACT_PHONE_BUSINESS_FAX, person.businessFax},
    };
    for (const auto& field : fields) {
      // Empty strings are skipped, so a person without a mobile number gets no such field instead
      // of a blank one.
      if (!field.value.empty()) e_contact_set(contact, field.field, field.value.c_str());
    }
    // Prepending and reversing once keeps the given order without walking the list for each
    // contact, which counts with 1001 people.
    contacts = g_slist_prepend(contacts, contact);
  }
  contacts = g_slist_reverse(contacts);
  const gboolean added = e_book_client_add_contacts_sync(client, contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                                         nullptr, &error);
  g_slist_free_full(contacts, g_object_unref);
  g_object_unref(client);
  g_object_unref(source);
  // Checked last, so a failed add still releases the contacts, client and source.
  Check(added, error, "adding contacts");
}

}  // namespace edstest
