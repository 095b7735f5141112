#include "engine/useraccount/fsm/user_account_fsm.h"

#include <boost/statechart/event_base.hpp>

#include "engine/useraccount/iuser_account_fsm_host.h"
#include "engine/useraccount/user_account_fsm_events.h"

namespace mdl {

class UserAccountMachine {};

UserAccountFsm::UserAccountFsm(IUserAccountFsmHost&) {}
UserAccountFsm::~UserAccountFsm() = default;
void UserAccountFsm::Initiate() {}
void UserAccountFsm::ProcessEvent(const boost::statechart::event_base&) {}
std::int32_t UserAccountFsm::GetFlowKey() const { return -1; }
std::string UserAccountFsm::GetStateName() const { return std::string(); }

}  // namespace mdl
