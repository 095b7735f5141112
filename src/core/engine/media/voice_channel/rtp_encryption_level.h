#pragma once

namespace mdl {

// What the account asks of a call's media encryption.
enum PreferedRTPEncryptionLevel { Off = 0, Prefer = 1, Mandatory = 2 };

// What a call's media encryption turned out to be.
enum RTPEncryptionLevel { Encrypted = 0, NotEncrypted = 1, NotNegotiated = 2 };

}  // namespace mdl
