#include <glib.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/platform_utils.h"

namespace {

// xdg-open gets the text as its one argument; no shell ever sees it, so
// nothing in it can become a command. GLib closes every descriptor above
// stderr in the child, gives it /dev/null as stdin, and without
// G_SPAWN_DO_NOT_REAP_CHILD reaps it through an intermediate process, so
// neither a zombie nor a wait is left behind: xdg-open may wait for the
// program it starts.
bool OpenWithDesktop(const std::wstring& target) {
  if (target.empty() || target.find(L'\0') != std::wstring::npos) {
    BLOG_ERROR(brisol::log_channel::engine) << L"Nothing to open: the text is empty or holds a NUL";
    return false;
  }
  std::string program = "xdg-open";
  std::string argument = brisol::WideToUtf8(target);
  gchar* argv[] = {program.data(), argument.data(), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    // The target stays out of the log: an address may carry a ticket.
    BLOG_ERROR(brisol::log_channel::engine) << L"Can't start xdg-open: " << brisol::Utf8ToWide(error->message);
    g_error_free(error);
    return false;
  }
  return true;
}

bool HasMailToPrefix(const std::wstring& text) {
  static const std::wstring prefix = L"mailto:";
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const wchar_t c = text[i];
    if ((c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ShellOpen(const std::wstring& pathOrAddress) { return OpenWithDesktop(pathOrAddress); }

bool ShellOpenNoActivate(const std::wstring& pathOrAddress) { return OpenWithDesktop(pathOrAddress); }

bool OpenMailTo(const std::wstring& addressOrLink) {
  // Only a leading scheme counts: "https://host/?mailto:x" is a web address,
  // and must not be opened as one.
  return OpenWithDesktop(HasMailToPrefix(addressOrLink) ? addressOrLink : L"mailto:" + addressOrLink);
}
