// QuietAlsa: keeps the ALSA library from printing its errors while SDL's
// audio layer is up. On a machine without a sound card (or whose default
// device is a server that is not running) SDL's device probe makes ALSA
// print a block of "ALSA lib ... cannot find card" lines on the error output,
// which a player takes for faults, while the output falls back by itself.
//
// ALSA is loaded by name, as SDL loads it, so the handler set here is the one
// SDL's copy uses; without ALSA both calls do nothing. Silence before
// SDL_InitSubSystem(SDL_INIT_AUDIO), restore after the matching
// SDL_QuitSubSystem: the library's threads (SDL's device and hot-plug
// threads) run only in between, so the handler never changes under them.
// Counted: the default handler comes back with the last restore.
#pragma once

namespace SoundShim {

void SilenceAlsaErrors();
void RestoreAlsaErrors();

}  // namespace SoundShim
