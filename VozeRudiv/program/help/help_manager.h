#pragma once

#include <functional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace gui {

// Opens the program's help: pages the installation ships unpacked under the
// resources, "help/lt/index.html" for a Lithuanian configuration (when
// installed) and "help/en/GB/index.html" for every other, with the
// desktop's default handler of HTML files. GUI thread.
class HelpManager {
 public:
  struct Services {
    boost::filesystem::path resources;
    // The language of the configuration in force; empty when none.
    std::function<std::wstring()> language;
    // Opens the URI with the desktop's handler; false with the reason when
    // none could be started.
    std::function<bool(const std::wstring& uri, std::string* error)> open;
  };

  explicit HelpManager(Services services) : services_(std::move(services)) {}

  // The page that opens for the language: its own when installed, else the
  // English one.
  boost::filesystem::path StartPage(const std::wstring& language) const;
  // Whether the installation holds the page that would open now.
  bool HasPages() const;
  // False, with the reason for the user, when the page is missing or could
  // not be opened.
  bool ShowHelp(std::wstring* problem) const;

 private:
  std::wstring Language() const { return services_.language ? services_.language() : std::wstring(); }

  Services services_;
};

}  // namespace gui
