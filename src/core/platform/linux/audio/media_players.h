#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wave {

// Told once every player has answered (or failed to), with the bus names of the players that
// were playing and paused.
typedef std::function<void(const std::vector<std::string>&)> PausedPlayersHandler;

// Asks every media player on the session bus (the MPRIS names "org.mpris.MediaPlayer2.*") whose
// playback status is "Playing" to pause. Returns at once: the bus is asked on the calling thread's
// GLib main context (the GUI thread), and `done` runs there. `sessionBusAddress` empty: the user's
// session bus. Never fails; a player that does not answer is left alone.
void PauseMediaPlayers(const std::string& sessionBusAddress, const PausedPlayersHandler& done = {});

}  // namespace wave
