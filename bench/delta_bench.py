#!/usr/bin/env python3
"""The delta road against the full road, and our delta decoder against xdelta3.

A database of 20 MiB of reference records (text fields and binary numbers,
made at run time under --work, never committed) and a new version of it
with 64 blocks of 4 KiB changed at places spread over it. The full road
fetches qd.zip, the new database packed with `zip -9`; the delta road
fetches the delta that `qdsign delta` makes (`xdelta3 -e -S none`, checked
with our decoder). The goal: the delta road's bytes are at most 3% of the
full road's.

Then the delta is applied by `qdsign apply` (our decoder, from files) and by
`xdelta3 -d`, interleaved by the shared harness, each writing the database
to a file. Ratios are xdelta3's time / ours (above 1: ours is faster); the
goals are a ratio of at least 1.0, and our peak memory at most twice the
largest target window in the delta (as `xdelta3 printhdrs` reports it).
"""

import os
import random
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BLOCK = 4096


def record(rnd, words):
    # One record: an id, a few words, and binary prices and counts.
    text = ';'.join(rnd.choice(words) for _ in range(rnd.randint(3, 7)))
    return (b'%08d;' % rnd.randint(0, 10**8) + text.encode() +
            struct.pack('<dI', rnd.uniform(0, 1e5), rnd.randint(0, 1 << 20)) + b'\r\n')


def records(rnd, words, size):
    parts, n = [], 0
    while n < size:
        r = record(rnd, words)
        parts.append(r)
        n += len(r)
    return b''.join(parts)[:size]


def prepare(work, size, blocks):
    tag = '%d_%d' % (size, blocks)
    old = os.path.join(work, 'old_%s.db' % tag)
    folder = os.path.join(work, 'set_%s' % tag)
    new = os.path.join(folder, 'qd.upd')
    if not os.path.exists(new):
        os.makedirs(folder, exist_ok=True)
        rnd = random.Random(20261213)
        words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(3, 12)))
                 for _ in range(20000)]
        data = bytearray(records(rnd, words, size))
        with open(old, 'wb') as f:
            f.write(data)
        # Blocks spread evenly with a random offset inside each stretch.
        stretch = size // blocks
        for i in range(blocks):
            at = i * stretch + rnd.randint(0, stretch - BLOCK)
            data[at:at + BLOCK] = records(rnd, words, BLOCK)
        with open(new, 'wb') as f:
            f.write(data)
    return old, folder, new


def main():
    args = harness.parse_args(__doc__, lambda ap: ap.add_argument('--qdsign', required=True))
    harness.require('zip', 'xdelta3', '/usr/bin/time')
    qdsign = os.path.abspath(args.qdsign)
    size, blocks = ((1 << 20, 8) if args.smoke else (20 << 20, 64))
    old, folder, new = prepare(args.work, size, blocks)

    package = os.path.join(folder, 'qd.zip')
    delta = os.path.join(folder, 'qd-old.vcdiff')
    if os.path.exists(package):
        os.remove(package)
    subprocess.run(['zip', '-q', '-X', '-9', package, 'qd.upd'], cwd=folder, check=True)
    subprocess.run([qdsign, 'delta', old, new, delta], check=True, stdout=subprocess.DEVNULL)
    full, part = os.path.getsize(package), os.path.getsize(delta)
    print('bytes fetched for a %d MiB database with %d blocks of %d bytes changed:' %
          (size >> 20, blocks, BLOCK))
    print('  full road (qd.zip, zip -9)  %10d bytes' % full)
    print('  delta road (xdelta3 -S none) %9d bytes' % part)
    share = 100.0 * part / full
    print('  delta / full: %.2f%%' % share)
    harness.goal(args, 'delta road <= 3%% of the full road (%.2f%%)' % share, share <= 3)

    headers = subprocess.run(['xdelta3', 'printhdrs', delta], check=True, capture_output=True,
                             text=True).stdout
    window = max(int(w) for w in re.findall(r'target window length:\s+(\d+)', headers))
    out = os.path.join(args.work, 'out.db')
    ours = harness.Command('qdsign apply', [qdsign, 'apply', old, delta, out])
    peer = harness.Command('xdelta3 -d', ['xdelta3', '-d', '-f', '-s', old, delta, out])
    results, ratios = harness.compare('applying the delta (largest window %.1f MiB)' %
                                      (window / 1048576.0), ours, [peer], args)
    with open(out, 'rb') as a, open(new, 'rb') as b:
        if a.read() != b.read():
            sys.exit('bench: the applied delta is not the new database')
    os.remove(out)
    ratio = ratios[peer.name]
    harness.goal(args, 'xdelta3 -d / qdsign apply >= 1.0 (ratio %.2f)' % ratio, ratio >= 1.0)
    peak = max(results[ours.name].peak_mib)
    limit = 2 * window / 1048576.0
    harness.goal(args, 'qdsign apply peak memory <= 2 x the window (%.1f MiB <= %.1f MiB)' %
                 (peak, limit), peak <= limit)


if __name__ == '__main__':
    main()
