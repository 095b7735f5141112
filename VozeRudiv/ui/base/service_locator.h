#pragma once

namespace mdl {
class IAppServices;
}

namespace gui {

class IGuiServices;

// The application object registers itself at construction and withdraws
// at destruction; GetAppServices and GetGuiServices answer from here, so
// windows built in a test's own application see null.
void RegisterAppServices(mdl::IAppServices* app, IGuiServices* gui);

}  // namespace gui
