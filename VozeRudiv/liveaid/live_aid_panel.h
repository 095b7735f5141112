#pragma once

#include <memory>

#include <wx/bitmap.h>

#include "controls/abstract_panel.h"

class wxSizer;
class wxStaticBitmapEx;

namespace mdl {
class ILiveAidManager;
}

namespace gui {

class LiveAidWindow;

// The strip of the main window with the user's picture on the left and the
// live aid list filling the rest. It posts no notices itself.
class LiveAidPanel : public AbstractPanel {
 public:
  enum AvatarPresence { NoMark = 0, GreenMark = 1, RedMark = 2, InCallMark = 3 };

  // Joins `sizer`, or the parent's own when null, with the growth flags.
  LiveAidPanel(std::weak_ptr<mdl::ILiveAidManager> manager, AbstractPanel* parent, wxSizer* sizer, int growth);
  ~LiveAidPanel() override;

  LiveAidWindow* GetLiveAidWindow() const { return window_; }
  void SetAvatarPresence(int mark);
  void SetAvatarImage(const wxImage& image);
  void SetDefaultAvatar();

 private:
  void ShowAvatar();

  LiveAidWindow* window_ = nullptr;
  wxStaticBitmapEx* avatar_ = nullptr;
  wxBitmap avatarPicture_;
  int presence_ = NoMark;
};

}  // namespace gui
