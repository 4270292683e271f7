#!/usr/bin/env python3
# Writes the web files whose payload xz compressed (the tests' independent
# LZMA streams): xz --format=lzma leaves the size field all 0xFF and ends with
# an end marker; the real size is written over the field. The payload is the
# one the tests rebuild (WebFileTestSupport.h: XzFixtureFiles).
import struct, subprocess, sys, os

def pattern(size, seed):
    # A 1000-byte block of an LCG's bytes, repeated: compresses well.
    block, x = bytearray(), seed
    for _ in range(1000):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        block.append((x >> 16) & 0xFF)
    return bytes((block * (size // 1000 + 1))[:size])

files = [("hello.txt", b"Hello from xz\n"), ("pattern.bin", pattern(150000, 7)), ("empty", b"")]

def payload():
    directory = struct.pack(">I", len(files))
    size = 4 + sum(len(n) + 9 for n, _ in files)
    offset, body = size, b""
    for name, data in files:
        directory += name.encode() + b"\0" + struct.pack(">II", offset, len(data))
        offset += len(data)
        body += data
    return directory + body

def header(stored, payload_size):
    fields = b"VelmoWeb\0" + struct.pack(">I", 3) + b"3.x.x\0" + b"4.5.4p2\0" + struct.pack(">I", 0)
    rest = struct.pack(">II", 1, 1)
    size = len(fields) + 4 + len(rest) + 8 + 8
    rest += struct.pack(">II", size + stored, payload_size)
    rest += struct.pack(">II", size + stored, 0)
    return fields + struct.pack(">I", size) + rest

def write(name, options):
    data = payload()
    lzma = subprocess.run(["xz", "--format=lzma"] + options + ["-c"], input=data, check=True,
                          stdout=subprocess.PIPE).stdout
    assert lzma[5:13] == b"\xff" * 8
    lzma = lzma[:5] + struct.pack("<Q", len(data)) + lzma[13:]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as out:
        out.write(header(len(lzma), len(data)) + lzma)

write("xz-default.web", [])
# A 64 MiB dictionary: above the player's kept 8 MiB and the payload.
write("xz-large-dictionary.web", ["--lzma1=preset=6,dict=64MiB"])
