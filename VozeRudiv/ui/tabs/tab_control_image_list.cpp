#include "ui/tabs/tab_control_image_list.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include "ui/controls/control_look.h"

namespace gui {

namespace {

int Find(const std::map<std::wstring, int>& indexes, const std::wstring& tabId) {
  const auto found = indexes.find(tabId);
  return found == indexes.end() ? -1 : found->second;
}

}  // namespace

TabControlImageList::TabControlImageList() : images_(std::make_unique<wxImageList>(kImageSize, kImageSize, true, 1)) {}

TabControlImageList::~TabControlImageList() = default;

void TabControlImageList::AddImages(const std::wstring& tabId, const std::wstring& activeImageName,
                                    const std::wstring& inactiveImageName, int) {
  if (activeImageName.empty() || inactiveImageName.empty()) {
    return;
  }
  // Both loaded before either is recorded: a missing picture leaves the tab
  // as it was.
  const int active = Add(activeImageName);
  const int inactive = Add(inactiveImageName);
  active_[tabId] = active;
  inactive_[tabId] = inactive;
}

int TabControlImageList::GetActiveImage(const std::wstring& tabId) const { return Find(active_, tabId); }

int TabControlImageList::GetInactiveImage(const std::wstring& tabId) const { return Find(inactive_, tabId); }

int TabControlImageList::Add(const std::wstring& name) {
  wxBitmap bitmap = ControlLook().GetBitmap(name);
  if (bitmap.GetWidth() != kImageSize || bitmap.GetHeight() != kImageSize) {
    // The image list takes only pictures of its own size.
    bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(kImageSize, kImageSize, wxIMAGE_QUALITY_HIGH));
  }
  return images_->Add(bitmap);
}

}  // namespace gui
