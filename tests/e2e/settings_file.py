"""Stored configurations of the components (configuration/<component>.cfg in the host's
profile) for the end-to-end tests and the demo, written by the settings-file tool
(tests/support/settings_file.h) with the components' own configuration variables. The
native preset builds the tool beside the update server; VL_SETTINGS_FILE names another."""
import os
import subprocess
import tempfile

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.environ.get("VL_SETTINGS_FILE") or os.path.join(ROOT, "build", "native", "bin", "settings-file")


def settings_stream(*assignments):
    """The stream of NAME=VALUE assignments: NAME a variable without its cfg_ prefix,
    records in the order the names first appear (tests/support/settings_file.h)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "settings.cfg")
        result = subprocess.run([TOOL, path, *assignments], capture_output=True, text=True)
        if result.returncode != 0:
            raise ValueError(f"settings-file {' '.join(assignments)}: {result.stderr.strip()}")
        with open(path, "rb") as f:
            return f.read()
