#pragma once

#include <functional>

#include <boost/shared_ptr.hpp>

#include "engine/diversion/idiversion_mapping_manager.h"
#include "ui/lists/list_item.h"

class wxStaticBitmap;
class wxStaticText;

namespace mdl {
class IRemoteSettings;
}

namespace gui {

// One activity diversion: the activity as the configuration names it with
// its availability icon, under it the number. A click anywhere on it selects
// it.
class CallDiversionListItem : public ListItem {
 public:
  typedef std::function<boost::shared_ptr<mdl::IRemoteSettings>()> RemoteSettingsSource;

  CallDiversionListItem(ListWindow* list, const mdl::diversion::DiversionMapping& mapping,
                        RemoteSettingsSource remoteSettings, wxWindow* parent, wxWindowID id = wxID_ANY,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL, const wxString& name = "CallDiversionListItem");

  mdl::diversion::DiversionMapping& GetDiversionMapping() { return mapping_; }
  const mdl::diversion::DiversionMapping& GetDiversionMapping() const { return mapping_; }
  void RefreshContent();

  wxStaticText* GetActivityText() const { return activityText_; }
  wxStaticText* GetNumberText() const { return numberText_; }
  wxStaticBitmap* GetDiversionImage() const { return diversionImage_; }
  wxStaticBitmap* GetStatusImage() const { return statusImage_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  void CreateLayout();

  mdl::diversion::DiversionMapping mapping_;
  RemoteSettingsSource remoteSettings_;
  wxStaticBitmap* statusImage_ = nullptr;
  wxStaticText* activityText_ = nullptr;
  wxStaticBitmap* diversionImage_ = nullptr;
  wxStaticText* numberText_ = nullptr;
  wxStaticBitmap* rightImage_ = nullptr;
};

}  // namespace gui
