/*
 * Keeps the two registered pointers without owning them; both are null until RegisterAppServices
 * sets them, and registering nulls withdraws them.
 */
#include "ui/base/service_locator.h"

#include "engine/settings/iapp_services.h"
#include "ui/base/igui_services.h"

namespace gui {
namespace {

mdl::IAppServices* g_appServices = nullptr;
IGuiServices* g_guiServices = nullptr;

}  // namespace

void RegisterAppServices(mdl::IAppServices* app, IGuiServices* gui) {
  g_appServices = app;
  g_guiServices = gui;
}

mdl::IAppServices* GetAppServices() { return g_appServices; }

IGuiServices* GetGuiServices() { return g_guiServices; }

}  // namespace gui
