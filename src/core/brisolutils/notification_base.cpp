/*
 * Keeps a name together with a payload of any type.
 */
#include "brisolutils/notification_base.h"

#include <utility>

namespace mdl {

NotificationBase::NotificationBase(const std::wstring& name, boost::any payload)
    : name_(name), payload_(std::move(payload)) {}

NotificationBase::~NotificationBase() = default;

std::wstring NotificationBase::GetName() const { return name_; }

// Copying a boost::any copies the value inside it, on every call.
boost::any NotificationBase::GetData() const { return payload_; }

}  // namespace mdl
