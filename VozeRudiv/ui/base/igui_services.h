#pragma once

namespace mdl {
class IExternalApplicationHelper;
}

namespace gui {

class IResourceLoader2;

// What the application object offers windows besides mdl::IAppServices.
class IGuiServices {
 public:
  virtual ~IGuiServices() = default;
  // Lives as long as the application.
  virtual IResourceLoader2& GetResourceLoader() = 0;
  // The launcher of external applications, null before the call services
  // start.
  virtual mdl::IExternalApplicationHelper* GetExternalApplicationLauncher() { return nullptr; }
};

// The running application's GUI services; null when the running application
// object is not the program's own (a test's, for one). Never throws.
IGuiServices* GetGuiServices();

}  // namespace gui
