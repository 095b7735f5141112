#include "brisolutils/notification_base.h"

namespace mdl {

NotificationBase::NotificationBase(const std::wstring& name, const boost::any& payload)
    : name_(name), payload_(payload) {}

NotificationBase::~NotificationBase() = default;

std::wstring NotificationBase::GetName() const { return name_; }

boost::any NotificationBase::GetData() const { return payload_; }

}  // namespace mdl
