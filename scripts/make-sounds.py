#!/usr/bin/env python3
"""Writes the call-progress sounds of VozeRudiv/resources/sounds that are
plain tones (mono, 16-bit, 8 kHz, as ring.wav): the busy tone, the
congestion tone of a failed connection, the hang-up sound, the call-waiting
ring, the ring-back tone a caller hears while the far end rings, the
sound of a call answered by itself, the two alerts of a call of the
user's ringing on another device, the chat message chime (and its softer
form while a call is on) and the swoosh. Run again after changing a cadence; the
files are kept in the repository so that a build needs no generator."""
import math
import pathlib
import struct
import wave

RATE = 8000
LEVEL = 0.35 * 32767


def tone(frequencies, milliseconds):
    frames = RATE * milliseconds // 1000
    fade = min(RATE // 200, frames // 2)  # 5 ms ramps: no clicks
    samples = []
    for i in range(frames):
        ramp = min(1.0, i / fade, (frames - 1 - i) / fade) if fade else 1.0
        value = sum(math.sin(2 * math.pi * f * i / RATE) for f in frequencies) / len(frequencies)
        samples.append(int(LEVEL * ramp * value))
    return samples


def sweep(start, end, milliseconds):
    # A tone gliding from `start` to `end` Hz, with the same soft ramps.
    frames = RATE * milliseconds // 1000
    fade = min(RATE // 200, frames // 2)
    samples, phase = [], 0.0
    for i in range(frames):
        ramp = min(1.0, i / fade, (frames - 1 - i) / fade) if fade else 1.0
        phase += 2 * math.pi * (start + (end - start) * i / frames) / RATE
        samples.append(int(LEVEL * ramp * math.sin(phase)))
    return samples


def silence(milliseconds):
    return [0] * (RATE * milliseconds // 1000)


# One cadence each: the player loops the looping ones.
SOUNDS = {
    # 425 Hz, 500 ms on, 500 ms off.
    "busy.wav": tone([425], 500) + silence(500),
    # 425 Hz, 250 ms on, 250 ms off, twice.
    "connect_error.wav": (tone([425], 250) + silence(250)) * 2,
    # Two falling notes.
    "hangup.wav": tone([660], 120) + silence(30) + tone([440], 180),
    # Two short beeps, then a pause.
    "ringincall.wav": tone([425], 200) + silence(200) + tone([425], 200) + silence(3000),
    # The ring-back tone: 425 Hz, 1 s on, 4 s off (the call's media plays it
    # over and over until the far end answers or sends its own).
    "alerting.wav": tone([425], 1000) + silence(4000),
    # Played once as an incoming call is answered by itself, before the
    # microphone opens: two rising notes.
    "autoanswer.wav": tone([660], 120) + silence(40) + tone([880], 160),
    # A call of the user's rings on another device: three rising notes,
    # played once; softer and shorter while a call of this device is on.
    "remote_call.wav": tone([523], 150) + silence(50) + tone([659], 150) + silence(50) + tone([784], 250),
    "remote_call_alert_soft.wav": [v // 3 for v in tone([659], 120) + silence(40) + tone([784], 160)],
    # A chat message came: a short high chime, two notes down; the same at
    # a third of the level while a call is on.
    "message.wav": tone([1047], 90) + silence(25) + tone([784], 140),
    "messagedimmed.wav": [v // 3 for v in tone([1047], 90) + silence(25) + tone([784], 140)],
    # A window slides away: a quick rising sweep.
    "swosh.wav": sweep(300, 1200, 180),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "VozeRudiv" / "resources" / "sounds"
    for name, samples in SOUNDS.items():
        with wave.open(str(folder / name), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
