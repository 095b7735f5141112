#pragma once

#include <cstddef>
#include <iosfwd>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include "resip/data.h"
#include "resip/parse_buffer.h"

namespace resip {

// The values of one header inside a message, independent of their class.
class ParserContainerBase {
 public:
  virtual ~ParserContainerBase() = default;
  virtual std::unique_ptr<ParserContainerBase> clone() const = 0;
  virtual std::size_t size() const = 0;
  // Parses one more received value and appends it; throws ParseException.
  virtual void parseAndAppend(std::string_view raw, std::string_view headerName) = 0;
  // Each value as "Name: value\r\n".
  virtual void encode(std::ostream& out, std::string_view headerName) const = 0;
  // Each value's text.
  virtual std::vector<Data> valueTexts() const = 0;
};

// The values of a multi-valued header, in message order ("Tokens",
// "NameAddrs"). References to values stay valid while values are added.
template <typename T>
class ParserContainer : public ParserContainerBase {
 public:
  using value_type = T;
  using iterator = typename std::list<T>::iterator;
  using const_iterator = typename std::list<T>::const_iterator;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  T& front() { return items_.front(); }
  const T& front() const { return items_.front(); }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const override { return items_.size(); }
  void push_back(const T& value) { items_.push_back(value); }
  void push_front(const T& value) { items_.push_front(value); }
  void pop_front() { items_.pop_front(); }
  void pop_back() { items_.pop_back(); }
  iterator erase(iterator it) { return items_.erase(it); }
  void clear() { items_.clear(); }

  std::unique_ptr<ParserContainerBase> clone() const override { return std::make_unique<ParserContainer>(*this); }
  void parseAndAppend(std::string_view raw, std::string_view headerName) override {
    // Parsed where it is kept: a value is large (a NameAddr holds a URI),
    // and moving it in would cost as much as a small parse.
    ParseBuffer pb(raw.data(), raw.size(), Data(headerName));
    T& value = items_.emplace_back();
    try {
      value.parse(pb);
    } catch (...) {
      items_.pop_back();
      throw;
    }
  }
  void encode(std::ostream& out, std::string_view headerName) const override {
    for (const T& value : items_) {
      out << headerName << ": ";
      value.encode(out);
      out << "\r\n";
    }
  }
  std::vector<Data> valueTexts() const override {
    std::vector<Data> texts;
    for (const T& value : items_) texts.push_back(Data::from(value));
    return texts;
  }

 private:
  std::list<T> items_;
};

class GenericUri;
class Mime;
class NameAddr;
class PrivacyCategory;
class StringCategory;
class Token;
class WarningCategory;
using GenericUris = ParserContainer<GenericUri>;
using Mimes = ParserContainer<Mime>;
using NameAddrs = ParserContainer<NameAddr>;
using PrivacyCategories = ParserContainer<PrivacyCategory>;
using StringCategories = ParserContainer<StringCategory>;
using Tokens = ParserContainer<Token>;
using WarningCategories = ParserContainer<WarningCategory>;

}  // namespace resip
