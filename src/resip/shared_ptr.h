/*
 * Gives std::shared_ptr a second name inside resip, with nothing added.
 */
#pragma once

#include <memory>

namespace resip {

template <typename T>
using SharedPtr = std::shared_ptr<T>;

}  // namespace resip
