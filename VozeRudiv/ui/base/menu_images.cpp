#include "ui/base/menu_images.h"

#include <dlfcn.h>
#include <glib-object.h>

#include "brisolutils/log.h"

namespace gui {
namespace {

// GTK is already loaded by the toolkit; its development files are not
// needed for one function.
GObject* GtkSettings() {
  using GetDefault = GObject* (*)();
  auto getDefault = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  return getDefault != nullptr ? getDefault() : nullptr;
}

}  // namespace

bool EnableMenuImages() {
  GObject* settings = GtkSettings();
  if (settings == nullptr) {
    BLOG_WARNING(brisol::log_channel::general) << L"No GTK settings: menu images stay as the desktop has them";
    return false;
  }
  g_object_set(settings, "gtk-menu-images", TRUE, nullptr);
  return true;
}

bool AreMenuImagesShown() {
  GObject* settings = GtkSettings();
  gboolean shown = FALSE;
  if (settings != nullptr) {
    g_object_get(settings, "gtk-menu-images", &shown, nullptr);
  }
  return shown == TRUE;
}

}  // namespace gui
