#pragma once

#include <string>

#include "frame/abstract_view.h"

class wxStaticText;

namespace gui {

// The program's main window until the standard views with their call and
// contact lists exist: the frame with its menus, the signed-in user's name
// and a status line.
class MainView : public AbstractView {
 public:
  explicit MainView(FrameServices services);

  void Construct() override;
  std::wstring GetViewName() const override { return L"Standard"; }
  void FocusDialField() override {}
  void OnUserAccountEvent(const mdl::UserAccountEventPtr& event) override;

  void ShowStatus(const std::wstring& text);
  void ShowCallRequest(const std::wstring& uri);
  // The name the window shows for the signed-in user; empty while signed out.
  std::wstring GetShownUserName() const;

 private:
  void ShowUser();

  wxStaticText* user_ = nullptr;
  std::wstring userName_;
  wxStaticText* status_ = nullptr;
  wxStaticText* callRequest_ = nullptr;
};

}  // namespace gui
