#!/usr/bin/env python3
"""Tells whether an audio device played the sound of a WAV file: the first MS milliseconds of
the WAV's samples, from the first one that is not silent, must stand unbroken in what the device
played (raw 16-bit mono samples at the WAV's rate, as SDL's disk audio driver writes them).

Usage: played.py WAV PLAYED MS   (exit status 0: played; 1: not, or not yet)
"""
import struct
import sys


def main():
    wav_path, played_path, ms = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(wav_path, "rb") as f:
        wav = f.read()
    rate = struct.unpack_from("<I", wav, 24)[0]
    samples = wav[44:]
    first = next((i for i in range(0, len(samples), 2) if samples[i:i + 2] != b"\0\0"), None)
    if first is None:
        sys.exit(f"played.py: {wav_path} is silent")
    stretch = samples[first:first + rate * ms // 1000 * 2]
    try:
        with open(played_path, "rb") as f:
            played = f.read()
    except FileNotFoundError:
        sys.exit(1)
    sys.exit(0 if stretch in played else 1)


if __name__ == "__main__":
    main()
