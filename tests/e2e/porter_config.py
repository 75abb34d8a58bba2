"""vel_porter's stored configuration as the host keeps it in the profile
(configuration/vel_porter.dll.cfg), and where a build's Wine prefix is: shared by the
Send to Device end-to-end test, its benchmark and the demo.

The stream is one record per variable: its GUID in memory layout (16 bytes), the
payload's size (u32, little-endian), the payload (UTF-8 text, an i32, or a GUID in memory layout)."""

import os

from settings_file import settings_stream

# vel_porter's variables (GUID, kind), for reading a stored configuration back.
VARIABLES = {
    "device_paths": ("{FC6ED904-B302-497D-92AF-30589284C8AA}", "string"),
    "tag_sources": ("{F9B375D2-8215-4375-B2FF-B5D430C18325}", "int"),
    "last_destination": ("{2852E9AF-6CE6-4D3A-BF13-CF43BECBE42B}", "string"),
    "process_destinations": ("{CF808743-F946-4CA1-A21C-905932051F6E}", "int"),
    "prompt_conversion": ("{CE853B12-8F4B-44E0-A694-35785ABF7600}", "int"),
    "copy_cover_art": ("{4F30D1CF-153B-41ED-98B8-87A50B2B3E27}", "int"),
    "cover_filename": ("{FFA2A41F-62E7-4329-A3AC-37797F995890}", "string"),
    "encoder_command_line": ("{C11B3918-9DF9-46C8-805B-6D565BA6A90E}", "string"),
    "process_command": ("{D78AA3D0-DFB7-410B-BD62-C3FF43B4F529}", "guid"),
    "process_subcommand": ("{F4C78434-0FF2-4DA5-A8A3-DFE8B40BE8B6}", "guid"),
}


def porter_stream(**values):
    """A stored configuration of vel_porter with the given variables set, in that order."""
    return settings_stream(*(f"{name}={value}" for name, value in values.items()))


def wine_prefix_of(wine_run):
    """The Wine prefix that the build's wine-run script uses."""
    with open(wine_run) as f:
        for line in f:
            if line.startswith("export WINEPREFIX="):
                return line.split("=", 1)[1].strip().strip('"')
    raise RuntimeError(f"{wine_run} names no Wine prefix")


def encoder_in_prefix(prefix):
    """Where the default encoder setting looks for lame.exe inside a Wine prefix; the
    project's launcher goes there."""
    return os.path.join(prefix, "drive_c", "program files", "Vellora", "lame.exe")
