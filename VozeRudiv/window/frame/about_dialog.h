#pragma once

#include <string>

#include <wx/frame.h>

namespace gui {

// What the about box shows.
struct AboutInfo {
  std::wstring applicationName;
  // This build's version (the settings store's client version).
  std::wstring clientVersion;
  std::wstring engineVersion;
  // "general/hideCopyrightInAboutBox" of the branding is exactly "true".
  bool hideCopyright = false;
};

// The program's about box: a small borderless window on top with the logo,
// the versions, the notice line and a picture at the bottom. A click on it or
// the loss of activation closes it; at most one is open. GUI thread.
class AboutDialog : public wxFrame {
 public:
  AboutDialog(wxWindow* parent, const AboutInfo& info);
  ~AboutDialog() override;

  // The one open, or null.
  static AboutDialog* GetOpen();

 private:
  void CloseBox();
};

// Opens the about box over the parent unless one is open already.
void ShowAboutDialog(wxWindow* parent, const AboutInfo& info);

// The notice line under the versions.
extern const wchar_t kAboutNotice[];

}  // namespace gui
