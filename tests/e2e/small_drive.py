"""A small drive for fault tests: a tmpfs of a few MiB mounted on a folder and mapped as
a drive letter of the Wine prefix, so that a device or a temporary folder can fill up
for real. Needs root (mount); the tests run as root here and in CI.

    with SmallDrive(prefix, "X:", size_kib=512) as drive:
        drive.unix_path   # the mounted folder
        drive.windows     # "X:\\"

With read_only_folders, the drive is mounted read-only with those (empty) folders on it:
the kernel refuses every write, whoever asks (a chmod would not stop root). unmap()
takes the letter away while the drive stays mounted, as when a device is unplugged.
"""

import os
import shutil
import subprocess
import tempfile


class SmallDrive:
    def __init__(self, prefix, letter, size_kib, read_only_folders=None):
        assert len(letter) == 2 and letter[1] == ":", letter
        self.prefix = prefix
        self.letter = letter.upper()
        self.size_kib = size_kib
        self.read_only_folders = read_only_folders
        self.link = os.path.join(prefix, "dosdevices", self.letter.lower())
        self.unix_path = None
        self.windows = self.letter + "\\"

    def __enter__(self):
        if os.path.lexists(self.link):
            raise RuntimeError(f"drive {self.letter} is already mapped in {self.prefix}")
        self.unix_path = tempfile.mkdtemp(prefix="vl-small-drive-")
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size_kib}k", "tmpfs", self.unix_path], check=True)
        if self.read_only_folders is not None:
            for folder in self.read_only_folders:
                os.makedirs(os.path.join(self.unix_path, folder))
            subprocess.run(["mount", "-o", "remount,ro", self.unix_path], check=True)
        os.symlink(self.unix_path, self.link)
        return self

    def unmap(self):
        """Takes the drive letter away (the mount stays until the end)."""
        os.unlink(self.link)

    def free_bytes(self):
        stat = os.statvfs(self.unix_path)
        return stat.f_bavail * stat.f_frsize

    def fill(self, leave_bytes=0):
        """Takes the drive's free space, leaving about `leave_bytes`."""
        with open(os.path.join(self.unix_path, "filler.bin"), "wb") as f:
            remaining = self.free_bytes() - leave_bytes
            block = b"\0" * 65536
            while remaining > 0:
                try:
                    f.write(block[:min(len(block), remaining)])
                    f.flush()
                except OSError:
                    break
                remaining -= len(block)

    def __exit__(self, *exc):
        if os.path.islink(self.link):
            os.unlink(self.link)
        subprocess.run(["umount", self.unix_path], check=False)
        shutil.rmtree(self.unix_path, ignore_errors=True)
        return False
