#!/usr/bin/env python3
"""Writes the demo's sounds: 16-bit mono WAV files at 44100 Hz, sine tones.

The build runs it (the files are never committed): python3 make-sounds.py OUTPUT_FOLDER
  blip.wav   0.25 s at 660 Hz (the one-shot)
  chime.wav  0.5 s at 440 Hz (the delayed play, through the low-pass filter)
Each tone fades in and out over 5 ms so it starts and ends without a click.
"""
import math
import os
import struct
import sys
import wave

RATE = 44100
FADE = int(RATE * 0.005)
AMPLITUDE = 0.5

SOUNDS = [("blip.wav", 0.25, 660.0), ("chime.wav", 0.5, 440.0)]


def tone(path, seconds, frequency):
    count = int(round(RATE * seconds))
    frames = bytearray()
    for i in range(count):
        envelope = min(1.0, i / FADE, (count - 1 - i) / FADE)
        value = AMPLITUDE * envelope * math.sin(2.0 * math.pi * frequency * i / RATE)
        frames += struct.pack("<h", int(round(value * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for name, seconds, frequency in SOUNDS:
        tone(os.path.join(folder, name), seconds, frequency)


if __name__ == "__main__":
    main()
