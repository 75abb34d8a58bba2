"""A systemd service unit read as systemd reads it, for machines where no systemd runs:
its settings, its Environment= and EnvironmentFile= and its ExecStart= command line
with the variables expanded, so that a test can start the service's program as the
unit states it."""
import os
import re
import shlex


def read_unit(path):
    """{section: {key: [values in order]}}; comment lines and blank lines skipped,
    lines ending in a backslash joined."""
    sections, section = {}, None
    text = re.sub(r"\\\n", " ", open(path).read())
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("[") and line.endswith("]"):
            section = sections.setdefault(line[1:-1], {})
            continue
        key, _, value = line.partition("=")
        section.setdefault(key.strip(), []).append(value.strip())
    return sections


def setting(unit, key, default=None):
    """The last value of [Service] `key` (the one in force), or `default`."""
    values = unit.get("Service", {}).get(key)
    return values[-1] if values else default


def read_environment_file(path):
    """NAME=value lines as systemd reads them: comments (# or ;) and blank lines
    skipped, spaces around the name and the value dropped, one pair of enclosing
    quotes removed."""
    environment = {}
    for line in open(path).read().splitlines():
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        name, equals, value = line.partition("=")
        if not equals:
            raise ValueError("%s: not NAME=value: %r" % (path, line))
        value = value.strip()
        if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
            value = value[1:-1]
        environment[name.strip()] = value
    return environment


def service_environment(unit):
    """The service's variables as systemd sets them: Environment= assignments (each
    value split into NAME=value words, quotes respected), then the EnvironmentFile=
    (a leading "-": it may be missing), whose values win."""
    environment = {}
    for value in unit.get("Service", {}).get("Environment", []):
        for word in shlex.split(value):
            name, equals, text = word.partition("=")
            if not equals:
                raise ValueError("Environment=: not NAME=value: %r" % word)
            environment[name] = text
    path = setting(unit, "EnvironmentFile")
    if path is not None:
        optional = path.startswith("-")
        path = path.lstrip("-")
        if not (optional and not os.path.exists(path)):
            environment.update(read_environment_file(path))
    return environment


def command_line(exec_start, environment):
    """ExecStart= as arguments: split at spaces (quotes respected), the prefixes
    '-', '@', ':', '+', '!' refused (the tests need none), "$NAME" as a word of its own
    replaced by the value split at spaces (none: no argument), "${NAME}" anywhere
    replaced by the value as it is, "$$" by "$"."""
    words = shlex.split(exec_start)
    if words and words[0] and words[0][0] in "-@:+!":
        raise ValueError("ExecStart= prefix %r is not supported here" % words[0][0])
    arguments = []
    for word in words:
        whole = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
        if whole:
            arguments += environment.get(whole.group(1), "").split()
            continue
        arguments.append(re.sub(r"\$\$|\$\{([A-Za-z_][A-Za-z0-9_]*)\}",
                                lambda m: "$" if m.group(0) == "$$" else environment.get(m.group(1), ""), word))
    return arguments
