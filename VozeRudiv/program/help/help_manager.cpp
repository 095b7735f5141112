#include "program/help/help_manager.h"

#include <boost/filesystem/operations.hpp>
#include <glib.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace gui {

namespace fs = boost::filesystem;

fs::path HelpManager::StartPage(const std::wstring& language) const {
  const fs::path help = services_.resources / "help";
  boost::system::error_code error;
  if (language == L"lt" && fs::is_regular_file(help / "lt" / "index.html", error)) return help / "lt" / "index.html";
  return help / "en" / "GB" / "index.html";
}

bool HelpManager::HasPages() const {
  boost::system::error_code error;
  return fs::is_regular_file(StartPage(Language()), error);
}

bool HelpManager::ShowHelp(std::wstring* problem) const {
  const std::wstring language = Language();
  const fs::path page = StartPage(language);
  // The folder's bytes are UTF-8 whatever the locale.
  const std::wstring pageText = brisol::Utf8ToWide(page.string());
  BLOG_INFO(brisol::log_channel::general) << L"Help for the language \"" << language << L"\": " << pageText;
  boost::system::error_code error;
  if (!fs::is_regular_file(page, error)) {
    BLOG_WARNING(brisol::log_channel::general) << L"No help page " << pageText;
    if (problem) *problem = L"The help pages are not installed (" + pageText + L" is missing).";
    return false;
  }
  // Escaped as a file URI: the installation's folder may hold blanks or
  // non-ASCII letters.
  gchar* escaped = g_filename_to_uri(page.c_str(), nullptr, nullptr);
  const std::wstring uri = escaped ? brisol::Utf8ToWide(escaped) : std::wstring();
  g_free(escaped);
  std::string why;
  if (!services_.open(uri, &why)) {
    BLOG_WARNING(brisol::log_channel::general) << L"The help page cannot be opened: " << brisol::Utf8ToWide(why);
    if (problem) *problem = L"The help page cannot be opened: " + brisol::Utf8ToWide(why);
    return false;
  }
  return true;
}

}  // namespace gui
