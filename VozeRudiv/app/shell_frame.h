#pragma once

#include <string>

#include <wx/frame.h>

class AppSettings;
class wxStaticText;

namespace gui {

class IResourceLoader2;

// The program's main window until the sign-in dialog and the main view
// exist: the branded header and what the program waits for. Closing it ends
// the program.
class ShellFrame : public wxFrame {
 public:
  ShellFrame(const AppSettings& branding, IResourceLoader2& resources);

  // A line under the header: the state of start-up, a call request.
  void ShowStatus(const std::wstring& text);
  void ShowCallRequest(const std::wstring& uri);

 private:
  wxStaticText* status_ = nullptr;
  wxStaticText* callRequest_ = nullptr;
};

}  // namespace gui
