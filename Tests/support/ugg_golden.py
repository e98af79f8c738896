#!/usr/bin/env python3
"""A second, separately written model of the UGG sample decoder, used once to write the golden
vectors in Tests/data/ugg/. The C++ decoder must reproduce them sample for sample.

Run from the repository root:  python3 Tests/support/ugg_golden.py Tests/data/ugg

Each vector is two files: NAME.packets (for every packet: its length as a 32-bit little-endian
number, then its bytes) and NAME.samples (every decoded sample, 32-bit little-endian, all packets
in order). Decoding starts from a freshly prepared state with the noise register at 1.
"""
import struct
import sys
import math

MIN = -(1 << 31)
MAX = (1 << 31) - 1


def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def sat(v):
    return MIN if v < MIN else MAX if v > MAX else v


def add(a, b):
    return sat(a + b)


def neg(a):
    return MAX if a == MIN else -a


def absolute(a):
    return neg(a) if a < 0 else a


def mul(a, b):
    if a == MIN and b == MIN:
        return MAX
    p = a * b
    return wrap((p >> 31) + ((p >> 30) & 1))


def shift(x, s):
    if abs(s) > 31:
        s = 32 if s > 0 else -32
    if s >= 0:
        return sat(x * (2 ** s))
    return x >> -s  # Python's >> on negative ints is arithmetic


def norm(x):
    if x == 0 or x == -1:
        return 31
    n = 0
    while x != MIN and (x if x >= 0 else -x) < 0x40000000:
        x = wrap(x * 2)
        n += 1
    return n


POW = [(0x00800000, 0x02CD86), (0x0082CD87, 0x02DD3C), (0x0085AAC3, 0x02ED4B), (0x0088980E, 0x02FDB3),
       (0x008B95C2, 0x030E77), (0x008EA43A, 0x031F99), (0x0091C3D3, 0x03311C), (0x0094F4EF, 0x034300),
       (0x009837F1, 0x035549), (0x009B8D3A, 0x0367F8), (0x009EF532, 0x037B10), (0x00A27043, 0x038E93),
       (0x00A5FED7, 0x03A284), (0x00A9A15A, 0x03B6E4), (0x00AD583F, 0x03CBB6), (0x00B123F4, 0x03E0FD),
       (0x00B504F3, 0x03F6BC), (0x00B8FBAF, 0x040CF4), (0x00BD08A4, 0x0423A9), (0x00C12C4C, 0x043ADD),
       (0x00C56729, 0x045293), (0x00C9B9BD, 0x046ACE), (0x00CE248C, 0x048391), (0x00D2A81C, 0x049CDF),
       (0x00D744FC, 0x04B6BA), (0x00DBFBB6, 0x04D127), (0x00E0CCDF, 0x04EC27), (0x00E5B906, 0x0507C0),
       (0x00EAC0C6, 0x0523F2), (0x00EFE4B9, 0x0540C3), (0x00F5257D, 0x055E35), (0x00FA83B3, 0x057C4D)]

LOG = [(0x00000000, 0x0B5D69), (0x000B5D69, 0x0B068D), (0x001663F6, 0x0AB4BA), (0x002118B0, 0x0A6783),
       (0x002B8034, 0x0A1E87), (0x00359EBC, 0x09D971), (0x003F782D, 0x0997F1), (0x0049101E, 0x0959C2),
       (0x005269E1, 0x091EA6), (0x005B8887, 0x08E662), (0x00646EE9, 0x08B0C5), (0x006D1FB0, 0x087D9F),
       (0x00759D4F, 0x084CC6), (0x007DEA15, 0x081E12), (0x00860828, 0x07F160), (0x008DF989, 0x07C691),
       (0x0095C01A, 0x079D85), (0x009D5D9F, 0x077622), (0x00A4D3C2, 0x07504E), (0x00AC2410, 0x072BF3),
       (0x00B35004, 0x0708FA), (0x00BA58FF, 0x06E74F), (0x00C1404E, 0x06C6E2), (0x00C80730, 0x06A79F),
       (0x00CEAECF, 0x068977), (0x00D53847, 0x066C5C), (0x00DBA4A4, 0x065040), (0x00E1F4E4, 0x063516),
       (0x00E829FB, 0x061AD1), (0x00EE44CC, 0x060168), (0x00F44635, 0x05E8CE), (0x00FA2F03, 0x05D0FB)]

LEVELS = [0x0378F473, 0x099CE6C0, 0x10AD905C, 0x1935B706, 0x200053E2, 0x2A042D8C, 0x379AE924, 0x563D70A3]


def log2(x):
    n = norm(x)
    y = shift(x, n)
    c = y - 0x40000000
    i = c >> 25
    f = ((c & 0x1FFFFFF) << 6) & 0xFFFFFFFF
    p = f * LOG[i][1]
    return wrap((p >> 31) + ((p >> 30) & 1) + LOG[i][0] - n * (1 << 24))


def pow2(x):
    u = x & 0xFFFFFFFF
    i = (u >> 19) & 31
    f = ((u & 0x7FFFF) << 12) & 0xFFFFFFFF
    p = f * POW[i][1]
    v = wrap((p >> 31) + ((p >> 30) & 1) + POW[i][0])
    return shift(v, (x >> 24) + 7)


def divide(a, b):
    if b == 0:
        return 0
    if absolute(a) >= b:
        return MAX if a >= 0 else MIN
    while b < 0x40000000:
        a = wrap(a * 2)
        b = wrap(b * 2)
    x0 = wrap(0xBFFFFFFF - b)
    t = MAX if x0 == MIN else mul(x0, x0)
    x1 = shift(wrap(x0 - mul(t, b)), 1)
    t = MAX if x1 == MIN else mul(x1, x1)
    x2 = wrap(x1 - mul(t, b))
    return shift(shift(mul(x2, a), 1), 1)


A = [None] + [0x7CCCCCCC - (i - 1) * 0x00A3D70A for i in range(1, 14)]
W = 0x770A3D70


class Noise:
    def __init__(self):
        self.r = 1

    def next(self):
        out = self.r & 1
        self.r >>= 1
        if out:
            self.r ^= 0xEDB88320
        return self.r


class State:
    def __init__(self):
        self.S = 0x09D38A76
        self.h = 16
        self.P = 0
        self.Pi = [0] * 14
        self.E = [0] * 14
        self.k = [0] * 14
        self.N = [0] * 14
        self.w = [0] * 14
        self.FE = [0] * 14
        self.BE = [0] * 14
        self.d = 0
        self.c = 0

    def copy(self):
        other = State()
        other.__dict__ = {key: (list(v) if isinstance(v, list) else v) for key, v in self.__dict__.items()}
        return other


def step_byte_of(st):
    """What an encoder puts in a frame's step byte so that the decoder does not resynchronise."""
    L = add(log2(st.S), neg(st.h << 24))
    return max(L >> 21, -127) & 0xFF


def decode_sample(st, noise, code, flags, frame_start, coef_byte, step_byte):
    if flags & 1:
        st.c = 0
    L = add(log2(st.S), neg(st.h << 24))
    q = max(L >> 21, -127)
    if frame_start:
        b = step_byte
        if abs(b - (q & 0xFF)) > 1:
            L = (b - 256) * (1 << 21)
    L = mul(L, 0x7FBE76C8)
    st.h = max(0, -(L >> 24) - 3)
    st.S = pow2(add(L, st.h << 24))
    st.d = wrap(noise.next()) >> 22
    if frame_start:
        t = wrap(coef_byte << 24)
        if coef_byte == 0x80 or st.c == 0:
            st.c = 0
        elif absolute(wrap((st.k[st.c] & 0xFF000000) - t)) > 0x1000000:
            st.k[st.c] = t
        st.c = (st.c + 1) % 14
    v = LEVELS[code & 7]
    if code & 8:
        v = -v
    e = shift(mul(st.S, v), 2 - st.h)
    x = add(st.P, e)
    o = shift(absolute(e), st.h)
    if o < st.S:
        st.S = add(mul(o, 0x08FAF5D5), mul(st.S, 0x77050A2A))
    else:
        st.S = add(mul(o, 0x74A11086), mul(st.S, 0x0B5EEF79))
    st.S = max(st.S, shift(2515, st.h))
    st.FE[0] = x
    st.BE[0] = x
    st.P = 0
    for i in range(1, 14):
        st.BE[i] = add(st.BE[i - 1], neg(st.Pi[i]))
        st.FE[i] = add(mul(A[i], st.E[i]), neg(mul(st.k[i], st.BE[i - 1])))
        e2 = shift(st.E[i], st.w[i])
        b2 = shift(st.BE[i - 1], st.w[i])
        M = add(mul(e2, e2), mul(b2, b2))
        st.N[i] = add(mul(st.N[i], 0x7FD3C50E), mul(M, 0x002C3AF1))
        X = add(mul(mul(shift(mul(st.E[i], A[i]), st.w[i]), shift(st.BE[i], st.w[i])), W),
                mul(shift(st.FE[i], st.w[i]), shift(st.BE[i - 1], st.w[i])))
        if absolute(X) < st.N[i]:
            Y = mul(divide(X, st.N[i]), 0x002C3AF1)
        else:
            Y = divide(mul(X, 0x002C3AF1), st.N[i])
        st.k[i] = add(st.k[i], Y)
        n = norm(st.N[i]) // 2
        w2 = min(max(n - 5 + st.w[i], 0), 17)
        st.N[i] = shift(st.N[i], 2 * (w2 - st.w[i]))
        st.w[i] = w2
        st.Pi[i] = mul(A[i], mul(st.k[i], st.FE[i - 1]))
        st.P = add(st.P, st.Pi[i])
        st.E[i] = st.FE[i - 1]
    y = add(x, neg(st.d))
    return add(y, mul(y, 0x12492492))


def decode_packet(st, noise, packet):
    out = []
    frames = [packet[i:i + 105] for i in range(0, len(packet), 105)]
    for fi, frame in enumerate(frames):
        last_frame = fi == len(frames) - 1
        if len(frame) < 4:
            break
        flags, coef, stepb = frame[0], frame[1], frame[2]
        lone_code_at_end = bool(flags & 2)
        # the byte holding each pair of codes: byte 3, then bytes 4..104
        for bi in range(3, len(frame)):
            byte = frame[bi]
            first = bi == 3
            out.append(decode_sample(st, noise, byte & 15, flags if first else 0, first, coef, stepb))
            if lone_code_at_end and last_frame and bi == len(frame) - 1:
                continue
            out.append(decode_sample(st, noise, byte >> 4, 0, False, coef, stepb))
    return out


def encode(samples, frames_flags):
    """A closed-loop encoder: each code is the one of 16 whose decoded sample comes closest."""
    st = State()
    noise = Noise()
    packet = bytearray()
    decoded = []
    pos = 0
    for flags in frames_flags:
        probe = st.copy()
        if flags & 1:
            probe.c = 0
        coef = 0x80 if probe.c == 0 else (probe.k[probe.c] >> 24) & 0xFF
        stepb = step_byte_of(st)
        frame = bytearray([flags, coef, stepb])
        codes = []
        for j in range(204):
            target = samples[pos] if pos < len(samples) else 0
            pos += 1
            best = None
            for code in range(16):
                trial, trial_noise = st.copy(), Noise()
                trial_noise.r = noise.r
                y = decode_sample(trial, trial_noise, code, flags if j == 0 else 0, j == 0, coef, stepb)
                if best is None or abs(y - target) < best[0]:
                    best = (abs(y - target), code, trial, trial_noise, y)
            _, code, st, noise, y = best
            codes.append(code)
            decoded.append(y)
        frame.append(codes[0] | codes[1] << 4)
        for j in range(2, 204, 2):
            frame.append(codes[j] | codes[j + 1] << 4)
        packet += frame
    return bytes(packet)


class Lcg:
    def __init__(self, seed):
        self.x = seed

    def byte(self):
        self.x = (self.x * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.x >> 16) & 0xFF


def random_packet(rng, length, flags):
    data = bytearray(rng.byte() for _ in range(length))
    for start in range(0, length, 105):
        data[start] = flags
    return bytes(data)


def resync_packet(frames):
    """Frames whose step bytes leap around and whose coefficient bytes change every frame."""
    data = bytearray()
    for f in range(frames):
        codes = bytes(((f * 7 + i * 3) & 0xFF) for i in range(102))
        data += bytes([1 if f == 3 else 0, (0x40 + 0x13 * f) & 0xFF, (0x60 + 0x25 * f) & 0xFF, 0x5A]) + codes[:101]
    return bytes(data)


def vectors():
    rng = Lcg(20240611)
    tone = [int(0.5 * MAX * math.sin(2 * math.pi * 997 * n / 48000)) for n in range(204 * 6)]
    yield "tone", [encode(tone, [1, 0, 0, 0, 0, 0])]
    yield "noise", [random_packet(rng, 105 * 3, 0), random_packet(rng, 105 + 40, 0),
                    random_packet(rng, 4, 2), random_packet(rng, 105 * 2, 2), random_packet(rng, 3, 0)]
    yield "resync", [resync_packet(16), resync_packet(1)[:60]]


def main(folder):
    for name, packets in vectors():
        st, noise, samples = State(), Noise(), []
        for packet in packets:
            samples += decode_packet(st, noise, packet)
        with open(f"{folder}/{name}.packets", "wb") as f:
            for packet in packets:
                f.write(struct.pack("<I", len(packet)) + packet)
        with open(f"{folder}/{name}.samples", "wb") as f:
            f.write(struct.pack(f"<{len(samples)}i", *samples))
        print(name, len(packets), "packets", len(samples), "samples")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Tests/data/ugg")
