#pragma once

#include <string>

#include <wx/clntdata.h>

namespace gui {

// The value behind a choice entry's shown text (an activity's id, say);
// owned by the choice with its entry.
class ChoiceData : public wxClientData {
 public:
  explicit ChoiceData(std::wstring value) : value_(std::move(value)) {}
  const std::wstring& GetValue() const { return value_; }

 private:
  std::wstring value_;
};

}  // namespace gui
