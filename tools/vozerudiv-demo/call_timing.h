#pragma once

#include <chrono>
#include <string>

#include "first_sound_playout.h"

namespace mdl {
class IUserAccount;
}

namespace demo {



// vozerudiv-demo --sign-in ... --call <target>
// Calls `target` (read as the program's dial field reads it: a bare number
// or name is a user of the account's domain) through the signed-in
// account's call manager, as the program's call button does, and says on stdout how long the set-up took:
// from the call's creation to its INVITE handed to the stack, from that
// INVITE to the 200 that answered it, and from the creation to the first
// sound the far end sent after the answer (the call's loudspeaker is
// `playout`'s). Then hangs
// up. True when the call was answered and sound came within `limit`;
// `interrupted` (Ctrl+C) ends the wait early.
bool TimedCall(mdl::IUserAccount& account, const std::string& target, FirstSoundPlayout::Note& playout,
               std::chrono::seconds limit, const bool& interrupted);

}  // namespace demo
