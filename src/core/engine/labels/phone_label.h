/*
 * Keeps one value and name pair that can't change after construction, so the lists and callers
 * sharing a label through pointers see the same texts.
 */
#pragma once

#include <string>
#include <utility>

#include "engine/labels/iphone_label.h"

namespace mdl {
namespace labels {

class PhoneLabel : public IPhoneLabel {
 public:
  PhoneLabel(std::wstring value, std::wstring label) : value_(std::move(value)), label_(std::move(label)) {}

  std::wstring GetValue() const override { return value_; }
  std::wstring GetLabel() const override { return label_; }

 private:
  const std::wstring value_;
  const std::wstring label_;
};

}  // namespace labels
}  // namespace mdl
