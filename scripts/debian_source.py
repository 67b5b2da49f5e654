#!/usr/bin/env python3
"""The upstream source of one of Debian's source packages, for a build that
compiles a library itself where the system has no package of it (libqrencode
for Windows: cmake/Qrencode.cmake).

    debian_source.py PACKAGE VERSION DIR

Unpacks the .orig tarball of PACKAGE at VERSION into DIR/src (its top
folder left out) and writes VERSION into DIR/src-version last, so that a
folder holding that version is whole and is not fetched again. The tarball
is the one Debian's Sources index names for that version, and its SHA-256
is checked against the index's: apt-get source --print-uris gives both.
Only the tarball is fetched, not the .debian one, which not every mirror
keeps: a library built this way has upstream's code of that version.

Needs deb-src entries (apt-get source's); exits 1 with the reason where
the package, the version or the download is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

APT_HELPER = '/usr/lib/apt/apt-helper'


def fail(message):
    sys.stderr.write('debian_source.py: %s\n' % message)
    sys.exit(1)


def orig_tarball(package, version):
    """The .orig tarball's URI, file name and SHA-256, from apt-get."""
    done = subprocess.run(['apt-get', 'source', '--print-uris', '-qq', '%s=%s' % (package, version)],
                          capture_output=True, text=True, errors='replace', check=False)
    if done.returncode != 0:
        fail('apt-get source cannot find %s %s: %s' % (package, version, done.stderr.strip()[-400:]))
    # Each line: 'URI' NAME SIZE SHA256:HASH
    for line in done.stdout.splitlines():
        m = re.match(r"^'([^']+)' (\S+) \d+ SHA256:([0-9a-f]{64})$", line)
        if m and re.search(r'\.orig\.tar\.(gz|bz2|xz)$', m.group(2)):
            return m.group(1), m.group(2), m.group(3)
    fail('no .orig tarball with a SHA-256 among the files of %s %s' % (package, version))


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    package, version, folder = argv[1:]
    stamp = os.path.join(folder, 'src-version')
    try:
        with open(stamp, encoding='utf-8') as f:
            if f.read().strip() == version:
                return 0
    except OSError:
        pass
    uri, name, sha256 = orig_tarball(package, version)
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=folder) as work:
        tarball = os.path.join(work, name)
        # apt-helper checks the hash itself, and keeps no file that fails it.
        done = subprocess.run([APT_HELPER, 'download-file', uri, tarball, 'SHA256:' + sha256],
                              capture_output=True, text=True, errors='replace', check=False)
        if done.returncode != 0:
            fail('%s could not be fetched: %s' % (uri, (done.stderr or done.stdout).strip()[-400:]))
        unpacked = os.path.join(work, 'src')
        with tarfile.open(tarball) as archive:
            archive.extractall(unpacked, filter='data')
        tops = os.listdir(unpacked)
        top = os.path.join(unpacked, tops[0]) if len(tops) == 1 else unpacked
        if not os.path.isdir(top):
            fail('%s holds no folder' % name)
        shutil.rmtree(os.path.join(folder, 'src'), ignore_errors=True)
        os.rename(top, os.path.join(folder, 'src'))
    with open(stamp + '.tmp', 'w', encoding='utf-8') as f:
        f.write(version + '\n')
    os.rename(stamp + '.tmp', stamp)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
