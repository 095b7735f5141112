#pragma once
// What the tray tests give the tray manager: calls, a microphone and an icon
// that records what it was asked to show.

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/icon.h>

#include "program/tray/itray_icon.h"
#include "support/doubles/local_call_manager_double.h"

namespace traytest {

// A call manager holding the calls the test gives it, in that order.
struct Calls : doubles::LocalCallManagerDouble {
  void Add(const mdl::ILocalCallChannel::Ptr& call) { channels.push_back(call); }
  std::vector<mdl::ILocalCallChannel::Ptr> GetChannels() const override { return channels; }
  std::size_t GetChannelCount() const override { return channels.size(); }
  std::vector<mdl::ILocalCallChannel::Ptr> GetRingingChannels() const override {
    std::vector<mdl::ILocalCallChannel::Ptr> ringing;
    for (const auto& call : channels) {
      if (call->GetState() == mdl::ILocalCallChannel::StateRinging) ringing.push_back(call);
    }
    return ringing;
  }
  std::vector<mdl::ILocalCallChannel::Ptr> channels;
};


// An icon that writes into a record the test keeps (icons are made anew).
class FakeIcon : public gui::ITrayIcon {
 public:
  struct Record {
    std::wstring picture;
    std::wstring toolTip;
    int refuse = 0;  // so many SetStatus calls fail
    int attempts = 0;
    int removed = 0;
    int alive = 0;
  };
  explicit FakeIcon(Record& record) : record_(record) { ++record_.alive; }
  ~FakeIcon() override { --record_.alive; }

  bool SetStatus(const std::wstring& picture, const wxIcon&, const std::wstring& toolTip) override {
    ++record_.attempts;
    if (record_.refuse > 0) {
      --record_.refuse;
      return false;
    }
    record_.picture = picture;
    record_.toolTip = toolTip;
    return true;
  }
  void Remove() override { ++record_.removed; }

 private:
  Record& record_;
};

// A picture the real tray icon takes.
inline wxIcon SomeIcon() {
  wxBitmap bitmap(16, 16);
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

}  // namespace traytest
