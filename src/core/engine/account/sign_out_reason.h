#pragma once

namespace mdl {

// Why the account signs out. Carried in the information of a SigningOut event
// and handed to IUserAccount::SignOut; consumers pass values they do not know
// on unchanged.
enum SignOutReason {
  // Set only by the sign-in state machine: leaving registration only to
  // establish it again (a service-node restart, a lost flow while the network
  // is still up).
  SignOutConnectionRefresh = 1,
  // Server warning 701, or the presentity ended because the user is disabled.
  SignOutUserDisabled = 2,
  // Server warning 702, or the password's expiry date has passed.
  SignOutPasswordExpired = 3,
  // The user chose to log out.
  SignOutUserLogout = 4,
  // Set only by the sign-in state machine, which gives it its meaning.
  SignOutStateMachine = 5,
  // Nothing in particular.
  SignOutNoReason = 6,
};

}  // namespace mdl
