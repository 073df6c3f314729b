#!/usr/bin/env python3
"""A package transfer that broke at 60%, continued: the unattended program
with the part and its validator left in its working folder (as a broken run
leaves them), against `curl -C -` continuing the same part, both from nginx on
loopback. Each round starts from the same part. Reported: time and peak
memory of each (median of interleaved rounds with min and max), and the bytes
nginx served for the package in our rounds; the goal is at most 1.05 x the
package's size in all (the 60% kept plus what was asked for).
"""

import os
import shutil
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '..')
SERVERS = os.path.join(SOURCE, 'tests', 'support', 'servers')


def served_bytes(log):
    """The bytes nginx sent for GET /qd.zip, per request."""
    sent = []
    with open(log) as f:
        for line in f:
            if '"GET /qd.zip ' in line:
                sent.append(int(line.split('"')[2].split()[1]))
    return sent


def main():
    args = harness.parse_args(__doc__, lambda ap: ap.add_argument('--qdupdate', required=True))
    harness.require('curl', 'nginx', '/usr/bin/time')
    program = os.path.abspath(args.qdupdate)
    size = (1 << 20) if args.smoke else (20 << 20)
    server = os.path.join(args.work, 'nginx')
    shutil.rmtree(server, ignore_errors=True)
    port = int(subprocess.run(['bash', os.path.join(SERVERS, 'start.sh'), 'nginx', server],
                              check=True, stdout=subprocess.PIPE, text=True).stdout.split()[-1])
    try:
        www = os.path.join(server, 'www')
        subprocess.run(['bash', os.path.join(SOURCE, 'scripts', 'make_sample_server.sh'), www,
                        str(size)], check=True)
        url = 'http://127.0.0.1:%d' % port
        with open(os.path.join(www, 'qd.zip'), 'rb') as f:
            package = f.read()
        kept = len(package) * 6 // 10
        etag = urllib.request.urlopen(urllib.request.Request(url + '/qd.zip', method='HEAD')) \
            .headers['ETag']
        root = os.path.join(args.work, 'root')
        shutil.rmtree(root, ignore_errors=True)
        subprocess.run(['bash', os.path.join(SOURCE, 'scripts', 'make_sample_root.sh'), root],
                       check=True)
        work = os.path.join(root, 'work')
        os.makedirs(work)
        peer_file = os.path.join(args.work, 'peer.zip')

        def leave_part():
            with open(os.path.join(work, 'qd.zip.part'), 'wb') as f:
                f.write(package[:kept])
            with open(os.path.join(work, 'qd.zip.part.validator'), 'w') as f:
                f.write(etag)

        def leave_peer_part():
            with open(peer_file, 'wb') as f:
                f.write(package[:kept])

        log = os.path.join(server, 'access.log')
        before = len(served_bytes(log))
        ours = harness.Command('qdupdate', ['env', '-C', work, program, '--silent', '--force'],
                               before=leave_part, discard_output=True,
                               env={'QD_ROOT': root, 'QD_UPDATE_URL': url})
        peer = harness.Command('curl -C -', ['curl', '-sf', '-C', '-', '-o', peer_file,
                                             url + '/qd.zip'], before=leave_peer_part,
                               discard_output=True)
        harness.compare('continuing a %d-byte package cut at 60%%' % len(package), ours, [peer],
                        args)
        # Our requests and the peer's alternate; each asked for the rest only
        # when it sent the same count as the part lacks.
        rounds = served_bytes(log)[before:]
        ours_sent = max(rounds) if rounds else 0
        print('  bytes served for one continued package: %d of %d (%.3f x with the part)' % (
            ours_sent, len(package), (kept + ours_sent) / len(package)))
        harness.goal(args, 'kept + served <= 1.05 x the package',
                     kept + ours_sent <= 1.05 * len(package))
    finally:
        subprocess.run(['bash', os.path.join(SERVERS, 'stop.sh'), server])


if __name__ == '__main__':
    main()
