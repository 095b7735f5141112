#include "brisolutils/url_builder.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

url_builder::url_builder(const std::wstring& url) {
  const std::size_t query = url.find(L'?');
  base_ = url.substr(0, query);
  if (query == std::wstring::npos) return;

  const std::wstring_view text = std::wstring_view(url).substr(query + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(L'&', start), text.size());
    const std::wstring_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t equals = piece.find(L'=');
      if (equals == std::wstring_view::npos) {
        parameters_.emplace_back(piece, std::wstring());
      } else {
        parameters_.emplace_back(piece.substr(0, equals), piece.substr(equals + 1));
      }
    }
    start = end + 1;
  }
}

bool url_builder::add_parameter(const std::wstring& key, const std::wstring& value) {
  if (has_parameter(key)) return false;
  parameters_.emplace_back(key, value);
  return true;
}

void url_builder::set_parameter(const std::wstring& key, const std::wstring& value) {
  for (auto& [name, current] : parameters_) {
    if (name == key) {
      current = value;
      return;
    }
  }
  parameters_.emplace_back(key, value);
}

bool url_builder::add_parameter(const std::wstring& key, const wchar_t* value) {
  return add_parameter(key, value ? std::wstring(value) : std::wstring());
}

// std::to_wstring rather than a stream: the stream would take digit grouping from a global locale.
bool url_builder::add_parameter(const std::wstring& key, int value) {
  return add_parameter(key, std::to_wstring(value));
}

bool url_builder::add_parameter(const std::wstring& key, std::int64_t value) {
  return add_parameter(key, std::to_wstring(value));
}

bool url_builder::add_parameters(const std::wstring& key, const std::vector<std::wstring>& values) {
  for (const auto& value : values) parameters_.emplace_back(key, value);
  return true;
}

bool url_builder::add_parameters(const std::wstring& key, const std::set<std::int64_t>& values) {
  for (const auto value : values) parameters_.emplace_back(key, std::to_wstring(value));
  return true;
}

bool url_builder::has_parameter(const std::wstring& key) const {
  return std::any_of(parameters_.begin(), parameters_.end(),
                     [&key](const auto& parameter) { return parameter.first == key; });
}

std::wstring url_builder::str() const {
  std::wstring url = base_;
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    url += i == 0 ? L'?' : L'&';
    url += parameters_[i].first;
    url += L'=';
    url += parameters_[i].second;
  }
  return url;
}
