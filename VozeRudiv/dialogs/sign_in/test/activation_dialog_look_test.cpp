// The sign-in dialog as a new user first sees it, under a window manager
// (its frame takes room of its own) and, in a second program, with the
// desktop's text half as large again: every part of each page is inside
// the window and no text is cut; a third program at twice the usual text.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include "dialogs/sign_in/sign_in_rules.h"
#include "gui/screenshot.h"
#include "sign_in_rig.h"
#include "ui/controls/link_button.h"

namespace {

using testsupport::gui::PumpUntil;

class SignInDialogLook : public testing::Test, public signintest::SignInRig {
 protected:
  void TearDown() override {
    if (dialog_ != nullptr) dialog_->Destroy();
    testsupport::gui::PumpIdle();
  }

  // What the user cannot see or read on the page: the window past the
  // screen's edge, a shown part outside the window's inside, or a text or
  // link smaller than its text.
  std::vector<std::string> HiddenParts() const {
    const wxRect inside(dialog_->ClientToScreen(wxPoint(0, 0)), dialog_->GetClientSize());
    std::vector<std::string> hidden;
    const int display = wxDisplay::GetFromWindow(dialog_);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    if (const wxRect window = dialog_->GetRect(); !screen.Contains(window)) {
      hidden.push_back("the window (" + std::to_string(window.x) + "," + std::to_string(window.y) + " " +
                       std::to_string(window.width) + "x" + std::to_string(window.height) +
                       ") reaches past the screen");
    }
    const auto visit = [&](const auto& self, const wxWindow& parent) -> void {
      for (const wxWindow* child : parent.GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const wxRect area = child->GetScreenRect();
        const std::string what = child->GetName().ToStdString() + " \"" +
                                 child->GetLabel().ToStdString() + "\"";
        if (!inside.Contains(area)) {
          hidden.push_back(what + " lies outside the window");
        } else if (dynamic_cast<const wxStaticText*>(child) || dynamic_cast<const gui::LinkButton*>(child)) {
          const wxSize best = child->GetBestSize();
          if (!child->GetLabel().empty() && (best.x > area.width || best.y > area.height)) {
            hidden.push_back(what + " is cut");
          }
        } else if (const auto* field = dynamic_cast<const wxTextCtrl*>(child)) {
          // The hint's width in the field, and a line of its text with a
          // frame of two pixels in its height.
          const wxSize hint = field->GetTextExtent(field->GetHint());
          const wxSize needed(field->GetSizeFromTextSize(hint.x).x, hint.y + 4);
          if (needed.x > area.width || needed.y > area.height) {
            hidden.push_back(what + " cuts its hint \"" + field->GetHint().ToStdString() + "\" (" +
                             std::to_string(needed.x) + "x" + std::to_string(needed.y) + " in " +
                             std::to_string(area.width) + "x" + std::to_string(area.height) + ")");
          }
        }
        self(self, *child);
      }
    };
    visit(visit, *dialog_);
    return hidden;
  }

  gui::ActivationDialog* dialog_ = nullptr;
};

// The two programs' screenshots side by side: "-text-1.5" for large text.
std::string TextScaleSuffix() {
  const char* scale = std::getenv("GDK_DPI_SCALE");
  return scale == nullptr || std::string(scale) == "1" ? std::string() : std::string("-text-") + scale;
}

struct PageRow {
  const char* name;
  int page;
  int info;  // the message above the page, 0 for none
};

TEST_F(SignInDialogLook, EveryPartOfEachPageIsInsideTheWindowAndReadable) {
  const PageRow rows[] = {
      {"sign-in-first-start", gui::ActivationDialog::kActivationPage, gui::signin::kInfoNone},
      {"sign-in-first-start-code-sent", gui::ActivationDialog::kActivationPage, gui::signin::kInfoCodeSent},
      {"sign-in-first-start-login", gui::ActivationDialog::kLoginPage, gui::signin::kInfoLoginFailed},
  };
  for (const PageRow& row : rows) {
    SCOPED_TRACE(row.name);
    dialog_ = new gui::ActivationDialog(nullptr, "Activation", boost::weak_ptr<mdl::IUserAccount>(), Services());
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog_));
    dialog_->ShowPage(row.page);
    dialog_->ShowInfo(row.info);
    // The window manager's frame arrives after the window is mapped.
    PumpUntil([&] { return HiddenParts().empty(); });
    testsupport::gui::SaveScreenshot(*dialog_, row.name + TextScaleSuffix());
    EXPECT_EQ(HiddenParts(), std::vector<std::string>{});
    dialog_->Destroy();
    dialog_ = nullptr;
    testsupport::gui::PumpIdle();
  }
}

}  // namespace
