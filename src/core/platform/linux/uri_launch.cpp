#include <gio/gio.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/glib_ptr.h"
#include "platform/platform_utils.h"

bool LaunchWithDefaultHandler(const std::wstring& uri, std::string* error) {
  const auto fail = [error](const std::string& reason) {
    if (error != nullptr) *error = reason;
    BLOG_WARNING(brisol::log_channel::engine) << L"Can't launch the handler of a URI: " << brisol::Utf8ToWide(reason);
    return false;
  };
  if (uri.empty() || uri.find(L'\0') != std::wstring::npos) return fail("the URI is empty or holds a NUL");
  const std::string text = brisol::WideToUtf8(uri);
  if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return fail("not a valid URI");
  GError* raw = nullptr;
  // The desktop entry's program gets the URI as an argument of its own
  // (GDesktopAppInfo expands %u/%U into argv); GIO reaps the child on the
  // thread-default main context, the GUI's loop.
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw)) {
    const glib::ErrorPtr failure(raw);
    return fail(failure ? failure->message : "unknown failure");
  }
  return true;
}
