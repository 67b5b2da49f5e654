#!/usr/bin/python3
"""The fleet playbook's Ansible collection as a release ships it: the
tarball of `ansible-galaxy collection build`, made reproducible. Ansible
lists the files in the order the file system gives them and stamps its own
two files, and the gzip stream, with the time of the build; here every
file is in name order, every time is SOURCE_DATE_EPOCH (else 0), and the
collection's manifests say the same as Ansible's but for that order.

    packaging/collection.py COLLECTION_DIR OUTPUT_DIR   (prints the tarball's path)
"""
import gzip
import hashlib
import io
import json
import os
import subprocess
import sys
import tarfile
import tempfile


def reproducible(built, out_path, epoch):
    with tarfile.open(built, 'r:gz') as tar:
        members = {m.name: (m, tar.extractfile(m).read() if m.isfile() else None) for m in tar.getmembers()}
    files = json.loads(members.pop('FILES.json')[1])
    manifest = json.loads(members.pop('MANIFEST.json')[1])
    files['files'].sort(key=lambda f: (f['name'] != '.', f['name']))
    # (as ansible-galaxy writes them)
    files_json = json.dumps(files, indent=True).encode('utf-8')
    manifest['file_manifest_file']['chksum_sha256'] = hashlib.sha256(files_json).hexdigest()
    manifest_json = json.dumps(manifest, indent=True).encode('utf-8')
    with open(out_path, 'wb') as raw, \
            gzip.GzipFile(filename='', mode='wb', fileobj=raw, mtime=epoch) as zipped, \
            tarfile.open(fileobj=zipped, mode='w', format=tarfile.GNU_FORMAT) as tar:
        for name, data in (('MANIFEST.json', manifest_json), ('FILES.json', files_json)):
            info = tarfile.TarInfo(name)
            info.size, info.mtime, info.mode = len(data), epoch, 0o644
            tar.addfile(info, io.BytesIO(data))
        for name in sorted(members):
            info, data = members[name]
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ''
            tar.addfile(info, io.BytesIO(data) if data is not None else None)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    source, out = sys.argv[1:]
    epoch = int(os.environ.get('SOURCE_DATE_EPOCH', '0'))
    with tempfile.TemporaryDirectory() as tmp:
        done = subprocess.run(['ansible-galaxy', 'collection', 'build', source, '--output-path', tmp],
                              env=dict(os.environ, ANSIBLE_HOME=os.path.join(tmp, 'ansible-home')),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
        built = [n for n in os.listdir(tmp) if n.endswith('.tar.gz')]
        if done.returncode != 0 or len(built) != 1:
            print('ansible-galaxy collection build %s failed: %s' % (source, done.stderr.strip()), file=sys.stderr)
            return 1
        out_path = os.path.join(out, built[0])
        reproducible(os.path.join(tmp, built[0]), out_path, epoch)
    print(out_path)
    return 0


if __name__ == '__main__':
    sys.exit(main())
