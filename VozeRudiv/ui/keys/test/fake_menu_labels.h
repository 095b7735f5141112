#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/keys/imenu_labels.h"

namespace keystest {

// Menu items by command id, as a frame's menu bar would hold them; the
// labels stay readable by the test after the helper took the object.
struct MenuTable {
  std::map<int, std::wstring> labels;
};

class FakeMenuLabels : public gui::IMenuLabels {
 public:
  explicit FakeMenuLabels(std::shared_ptr<MenuTable> table) : table_(std::move(table)) {}
  std::optional<std::wstring> GetLabel(int commandId) const override {
    const auto found = table_->labels.find(commandId);
    if (found == table_->labels.end()) {
      return std::nullopt;
    }
    return found->second;
  }
  void SetLabel(int commandId, const std::wstring& label) override { table_->labels[commandId] = label; }

 private:
  std::shared_ptr<MenuTable> table_;
};

// The main frame's items for every default binding, labelled as created.
inline std::shared_ptr<MenuTable> FullMenus() {
  auto table = std::make_shared<MenuTable>();
  table->labels = {
      {5006, L"E&xit"}, {6312, L"Go to &Input field"}, {6313, L"Go to &Calls"}, {6314, L"Go to C&ontacts"},
      {6317, L"&Answer"}, {6318, L"&Hangup"}, {6319, L"&Start transfer"}, {6321, L"&Hold/Resume"},
      {6322, L"Save/Discard"}, {6323, L"Pause/Resume"}, {6326, L"Park"}, {6327, L"Re-queue"},
      {6328, L"Blind transfer"}, {6329, L"Attended transfer"}, {6330, L"Send &SMS"}, {6331, L"Start &chat"},
      {6334, L"Navigate Calls Up"}, {6335, L"Navigate Calls Down"}, {6332, L"Navigate Contacts Up"},
      {6333, L"Navigate Contacts Down"}, {6016, L"H&elp"}, {6336, L"Blind transfer"},
      {6337, L"Attended transfer"}, {6339, L"Transfer to voicemail"}, {6338, L"Transfer to ..."},
      {6340, L"Call with bypass of diversion rules"}, {6341, L"Transfer with bypass of diversion rules"},
      {6320, L"Start transfer, b&ypass diversion rules"},
  };
  return table;
}

}  // namespace keystest
