#pragma once
// A URL split into its base and its query parameters, so that callers can add parameters
// (the session ticket, request options) without rewriting the text by hand. Nothing is
// encoded or decoded: keys and values are kept as given, and the caller escapes them.

#include <concepts>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class url_builder {
 public:
  // Everything before the first "?" is the base; the rest is read as "key=value" pairs joined
  // by "&". Empty pieces are dropped and a piece without "=" is a key with an empty value.
  explicit url_builder(const std::wstring& url);

  // Each appends the pair and returns true, unless the key (compared exactly) is already
  // present: then nothing changes and the result is false.
  bool add_parameter(const std::wstring& key, const std::wstring& value);
  bool add_parameter(const std::wstring& key, const wchar_t* value);  // null is an empty value
  bool add_parameter(const std::wstring& key, int value);
  bool add_parameter(const std::wstring& key, std::int64_t value);
  // Only a real bool: any pointer converts to bool, and a narrow literal must not become "true".
  template <std::same_as<bool> Bool>
  bool add_parameter(const std::wstring& key, Bool value) {
    return add_parameter(key, value ? L"true" : L"false");
  }

  // One pair per value, in order (a set in ascending order), even when the key is present
  // already: this is how a list-valued parameter is written. Always true.
  bool add_parameters(const std::wstring& key, const std::vector<std::wstring>& values);
  bool add_parameters(const std::wstring& key, const std::set<std::int64_t>& values);

  bool has_parameter(const std::wstring& key) const;
  // The value of the first pair with the key becomes `value`; without one
  // the pair is appended.
  void set_parameter(const std::wstring& key, const std::wstring& value);

  const std::wstring& base() const { return base_; }

  // The base, then "?" and the pairs joined by "&" when there are any. An empty value keeps
  // its "=".
  std::wstring str() const;

 private:
  std::wstring base_;
  std::vector<std::pair<std::wstring, std::wstring>> parameters_;
};
