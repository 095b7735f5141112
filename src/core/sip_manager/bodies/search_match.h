#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mdl {

// One contact-search match the server attaches to a presence document: the
// field that matched, its text and the matched ranges of that text.
class SearchMatch {
 public:
  using Range = std::pair<std::int32_t, std::int32_t>;

  void SetId(const std::wstring& id) { id_ = id; }
  void SetText(const std::wstring& text) { text_ = text; }
  void AddRange(std::int32_t first, std::int32_t second) { ranges_.emplace_back(first, second); }

  const std::wstring& GetId() const { return id_; }
  const std::wstring& GetText() const { return text_; }
  // In the order added.
  const std::vector<Range>& GetRanges() const { return ranges_; }

 private:
  std::wstring id_;
  std::wstring text_;
  std::vector<Range> ranges_;
};

}  // namespace mdl
