// The module Evolution loads: its entry points and the services its windows
// share.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <libedataserver/libedataserver.h>

#include <filesystem>

#include "core/text.h"
#include "module/module_services.h"

namespace pellwick {

void RegisterMailWindowExtension(GTypeModule* module);
void RegisterMailBrowserExtension(GTypeModule* module);

namespace {
// Null until e_module_load has set up all the services; a failed load leaves it so.
std::unique_ptr<ModuleServices> s_services;
}

ModuleServices* Services() { return s_services.get(); }

// Prefers an executable beside the module and turns to the desktop entry only when there is none.
// If the one beside it fails to start, that is logged and the desktop entry is not tried.
void ModuleServices::LaunchProgram() const {
  const std::string beside = moduleFolder + "/vozerudiv";
  GError* error = nullptr;
  if (g_file_test(beside.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
    gchar* argv[] = {const_cast<gchar*>(beside.c_str()), nullptr};
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      g_warning("vozerudiv: cannot start %s: %s", beside.c_str(), error->message);
      g_clear_error(&error);
    }
    return;
  }
  if (GDesktopAppInfo* launcher = g_desktop_app_info_new("vozerudiv.desktop")) {
    if (!g_app_info_launch(G_APP_INFO(launcher), nullptr, nullptr, &error)) {
      g_warning("vozerudiv: cannot start the program: %s", error->message);
      g_clear_error(&error);
    }
    g_object_unref(launcher);
    return;
  }
  g_warning("vozerudiv: the program is not installed beside the module nor as vozerudiv.desktop");
}

}  // namespace pellwick

extern "C" G_MODULE_EXPORT void e_module_load(GTypeModule* typeModule);
extern "C" G_MODULE_EXPORT void e_module_unload(GTypeModule* typeModule);

// Evolution calls this as a C function, so exceptions derived from std::exception are caught and
// logged here instead of passing into its code.
void e_module_load(GTypeModule* typeModule) {
  using namespace pellwick;
  try {
    // Built in a local first: a missing bus or an exception destroys it, and a half-made set is
    // never seen through Services().
    auto services = std::make_unique<ModuleServices>();
    const char* file = E_IS_MODULE(typeModule) ? e_module_get_filename(E_MODULE(typeModule)) : nullptr;
    services->moduleFolder = file ? std::filesystem::path(file).parent_path().string() : std::string(".");
    services->app = std::make_unique<App>(std::filesystem::path(services->moduleFolder) / "appsettings.dat",
                                          UserSettings::DefaultFile());
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
      g_warning("vozerudiv: no session bus, no call bar: %s", error ? error->message : "");
      g_clear_error(&error);
      // Returning here skips the registrations below, so no window extension is created without a
      // bus.
      return;
    }
    services->program = std::make_unique<AppRemoteClient>(bus);
    g_object_unref(bus);
    s_services = std::move(services);
  } catch (const std::exception& e) {
    g_warning("vozerudiv: the module cannot start: %s", e.what());
    return;
  }
  // Comes after the move into s_services, so that the extensions find the services once their
  // windows are made.
  RegisterMailWindowExtension(typeModule);
  RegisterMailBrowserExtension(typeModule);
  g_message("vozerudiv: module loaded for %s", pellwick::ToUtf8(s_services->app->GetApplicationName()).c_str());
}

void e_module_unload(GTypeModule*) {
  // The windows' extensions go with their windows; the shared services
  // stay until the process ends, as the module's types do.
}
