#pragma once

#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "ui/lists/contact_list_item_base.h"

class wxStaticBitmap;
class wxStaticText;

namespace mdl {
class IRemoteSettings;
namespace presence {
class IShortcut;
}
}  // namespace mdl

namespace gui {

// One presence shortcut: its picture, its name over its activity and
// duration, and a warning when the configuration no longer has its
// activity. A click anywhere on it selects it.
class PresenceShortcutListItem : public ContactListItemBase {
 public:
  typedef std::function<boost::shared_ptr<mdl::IRemoteSettings>()> RemoteSettingsSource;
  // The kind shortcut and diversion rows share.
  static constexpr int kRowKind = 1;

  PresenceShortcutListItem(ListWindow* list, boost::shared_ptr<mdl::presence::IShortcut> shortcut,
                           RemoteSettingsSource remoteSettings, wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxTAB_TRAVERSAL, const wxString& name = "PresenceShortcutListItem");

  const boost::shared_ptr<mdl::presence::IShortcut>& GetShortcut() const { return shortcut_; }
  // Texts and pictures anew from the shortcut.
  void Update();
  bool IsActivityKnown(const std::wstring& activityId) const;

  int GetRowKind() const override { return kRowKind; }
  std::wstring GetRowText() const override { return std::wstring(); }

  wxStaticBitmap* GetIcon() const { return icon_; }
  wxStaticText* GetNameText() const { return nameText_; }
  wxStaticText* GetDetailText() const { return detailText_; }
  wxStaticBitmap* GetWarning() const { return warning_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  void CreateControls();

  boost::shared_ptr<mdl::presence::IShortcut> shortcut_;
  RemoteSettingsSource remoteSettings_;
  wxStaticBitmap* icon_ = nullptr;
  wxStaticText* nameText_ = nullptr;
  wxStaticText* detailText_ = nullptr;
  wxStaticBitmap* warning_ = nullptr;
};

}  // namespace gui
