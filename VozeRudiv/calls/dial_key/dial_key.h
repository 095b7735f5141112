#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/settings/isettings_manager.h"
#include "platform/global_key.h"

namespace gui {

// What the F8 key works with; tests give their own key and selection.
struct DialKeyServices {
  mdl::ISettingsManager* settings = nullptr;
  // Takes F8 on the whole desktop for the function; null (and why) when it
  // cannot be had. By default platform::TakeGlobalKey.
  std::function<std::unique_ptr<platform::GlobalKey>(std::function<void()> pressed, std::string* why)> takeKey;
  // The text the user selected (by default SelectedTextOnTheDesktop).
  std::function<std::wstring()> selectedText;
  // Calls the number, as a call request from outside the window does.
  std::function<void(const std::wstring& number)> dial;
  // A line for the user: why nothing was dialled.
  std::function<void(const std::wstring& text)> tell;
};

// F8 anywhere on the desktop dials the number the user selected, while
// "/general/use-F8-key-to-dial" is 1 (the Options box); the key is taken
// and given back as the setting changes. GUI thread.
class DialKey {
 public:
  static constexpr const wchar_t* kSettingKey = L"/general/use-F8-key-to-dial";

  explicit DialKey(DialKeyServices services);
  ~DialKey();
  DialKey(const DialKey&) = delete;
  DialKey& operator=(const DialKey&) = delete;

  // F8 is the program's now.
  bool IsHeld() const { return key_ != nullptr; }

 private:
  void Follow();
  void OnPressed();

  DialKeyServices services_;
  std::unique_ptr<platform::GlobalKey> key_;
  mdl::ISettingsManager::ChangeSignal::Connection changed_;
};

// The number in a selected text: the first run of digits with the usual
// separators (spaces, "-", ".", "/", brackets) that holds at least three
// digits, written as digits with its leading "+"; empty when there is none
// or the run is longer than a phone number (32 digits); digits glued to a
// word or an address ("Room12", "bob@127.0.0.1") do not count. Only the start of a
// long selection is read.
std::wstring NumberInSelection(const std::wstring& text);

// The desktop's primary selection (what is selected in any window now),
// else the clipboard's text.
std::wstring SelectedTextOnTheDesktop();

}  // namespace gui
