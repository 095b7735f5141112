#pragma once

#include <map>
#include <memory>
#include <string>

class wxImageList;

namespace gui {

// The tab images of one tab control, filed under the pages' tab ids.
class ITabControlImageList {
 public:
  virtual ~ITabControlImageList() = default;
  // Empty names record nothing: the tab shows no image.
  virtual void AddImages(const std::wstring& tabId, const std::wstring& activeImageName,
                         const std::wstring& inactiveImageName, int imageType) = 0;
  // -1 when none is recorded for the tab id.
  virtual int GetActiveImage(const std::wstring& tabId) const = 0;
  virtual int GetInactiveImage(const std::wstring& tabId) const = 0;
};

// 14 x 14 images loaded through the program's control look (PNG files of
// the images folder); a picture of another size is scaled to fit.
class TabControlImageList : public ITabControlImageList {
 public:
  static constexpr int kImageSize = 14;

  TabControlImageList();
  ~TabControlImageList() override;

  void AddImages(const std::wstring& tabId, const std::wstring& activeImageName, const std::wstring& inactiveImageName,
                 int imageType) override;
  int GetActiveImage(const std::wstring& tabId) const override;
  int GetInactiveImage(const std::wstring& tabId) const override;

  wxImageList* GetWxImageList() const { return images_.get(); }

 private:
  int Add(const std::wstring& name);

  std::unique_ptr<wxImageList> images_;
  std::map<std::wstring, int> active_;
  std::map<std::wstring, int> inactive_;
};

}  // namespace gui
