#!/usr/bin/env python3
"""Refuses public keys whose private half is in the repository.

Usage: repository_keys.py REPOSITORY PUBLIC_KEY.pem...

Every private key in PEM form among the repository's files (the files git tracks or would track, or
every file outside build folders when there is no git) is turned into its public key
with the openssl command line and compared with each given public key. Exit status 1,
with one line for each match, when a given key's private half is in the repository:
anyone with a copy of it can sign answers that such a key accepts. Exit status 2 when a
given key cannot be read.
"""
import os
import subprocess
import sys

PRIVATE_KEY_MARKERS = (b"-----BEGIN PRIVATE KEY-----", b"-----BEGIN RSA PRIVATE KEY-----",
                       b"-----BEGIN EC PRIVATE KEY-----", b"-----BEGIN ENCRYPTED PRIVATE KEY-----")
LARGEST_KEY_FILE = 1 << 20


def repository_files(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"], capture_output=True)
    if listed.returncode == 0:
        return [os.path.join(root, name) for name in listed.stdout.decode("utf-8", "replace").split("\0") if name]
    files = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [s for s in subfolders if s != ".git" and not s.startswith("build")]
        files += [os.path.join(folder, name) for name in names]
    return files


def public_der(path, private):
    """The DER public key of the key in path, or None when openssl cannot read one."""
    command = ["openssl", "pkey", "-in", path, "-pubout", "-outform", "DER", "-passin", "pass:"]
    if not private:
        command.insert(2, "-pubin")
    result = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL)
    return result.stdout if result.returncode == 0 and result.stdout else None


def private_keys_in(root):
    for path in repository_files(root):
        try:
            if os.path.getsize(path) > LARGEST_KEY_FILE:
                continue
            with open(path, "rb") as f:
                if any(marker in f.read() for marker in PRIVATE_KEY_MARKERS):
                    yield path
        except OSError:
            continue


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    root, keys = sys.argv[1], sys.argv[2:]
    wanted = {}
    for key in keys:
        der = public_der(key, private=False)
        if der is None:
            print(f"{key}: not a public key that openssl can read", file=sys.stderr)
            sys.exit(2)
        wanted.setdefault(der, []).append(key)
    found = False
    for private in private_keys_in(root):
        der = public_der(private, private=True)
        for key in wanted.get(der, []):
            print(f"{key}: its private key is in the repository ({os.path.relpath(private, root)}); "
                  "a build for shipping must not trust it.", file=sys.stderr)
            found = True
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
