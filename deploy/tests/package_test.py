#!/usr/bin/env python3
"""The Debian package of update-server as an operator installs it: built from this
build's program by deploy/package/build_deb.sh, checked by lintian and by
systemd-analyze verify, installed with dpkg, then started as its systemd unit states
(this machine runs no systemd: the unit's User=, EnvironmentFile=, ExecStart= and its
file-system and privilege settings are applied by hand), asked GET /health and an
update check on loopback whose answer must carry both signatures (the RSA key's and
the strong key's, made at installation), stopped, installed again over an
installation that has only its RSA key (the strong key is added, the RSA key kept),
and purged: afterwards nothing of it may be left on the machine.

Usage: package_test.py BUILD_DIR     (as root; exits 77 when a tool it needs is missing)
"""
import grp
import os
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deployment as d  # noqa: E402
import systemd_unit  # noqa: E402

BUILD = os.path.realpath(sys.argv[1])
BUILD_DEB = os.path.join(d.ROOT, "deploy", "package", "build_deb.sh")
PACKAGE = USER = "update-server"
UNIT = "/lib/systemd/system/update-server.service"
SETTINGS = "/etc/default/update-server"
KEY_FOLDER = "/etc/update-server"
STRONG_KEY = os.path.join(KEY_FOLDER, "update-key-strong-private.pem")
STRONG_PUBLIC_KEY = os.path.join(KEY_FOLDER, "update-key-strong-public.pem")
STATE_FOLDER = "/var/lib/update-server"
# Everything the package puts on the machine, its files and what its scripts make.
LEFT_BEHIND = ["/usr/bin/update-server", UNIT, SETTINGS, KEY_FOLDER, STATE_FOLDER,
               "/usr/share/man/man8/update-server.8.gz", "/usr/share/doc/update-server"]
PORTS = range(42400, 42500)  # this test's loopback ports
COMPONENTS = 20
TEST_BOUND_SECONDS = 240
TOOLS = ["dpkg", "dpkg-deb", "dpkg-shlibdeps", "help2man", "strip", "lintian", "systemd-analyze", "setpriv",
         "unshare", "runuser", "openssl"]
# The unit's hardening, as the package promises it (the test applies the first group;
# the rest need systemd and are only checked to be stated).
HARDENING = {
    "ProtectSystem": "strict", "ProtectHome": "yes", "PrivateTmp": "yes", "NoNewPrivileges": "yes",
    "CapabilityBoundingSet": "", "AmbientCapabilities": "", "User": USER, "Group": USER,
    "StateDirectory": "update-server", "PrivateDevices": "yes", "RestrictSUIDSGID": "yes",
    "ProtectKernelTunables": "yes", "ProtectKernelModules": "yes", "ProtectControlGroups": "yes",
    "RestrictNamespaces": "yes", "MemoryDenyWriteExecute": "yes", "SystemCallArchitectures": "native",
}
# The service's environment besides its settings, as systemd gives it.
SYSTEMD_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def run(*arguments, **options):
    """Runs a command, fails the test with its output when it fails; returns its output."""
    options.setdefault("timeout", 120)
    result = subprocess.run(arguments, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(arguments), result.returncode, result.stdout,
                                                       result.stderr))
    return result.stdout + result.stderr


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE], capture_output=True, text=True)
    return result.returncode == 0 and result.stdout not in ("", "not-installed")


def user_exists():
    try:
        pwd.getpwnam(USER)
        return True
    except KeyError:
        return False


def group_exists():
    try:
        grp.getgrnam(USER)
        return True
    except KeyError:
        return False


def check_preconditions():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        d.skip("missing: %s (scripts/setup.sh installs them)" % ", ".join(missing))
    if os.geteuid() != 0:
        d.skip("installing a package needs root")
    # Never touch an installation that is not this test's own.
    assert not installed() and not user_exists() and not group_exists(), \
        "this machine already has the package %s or its user: the test would disturb it" % PACKAGE


def check_lintian(deb):
    """No error and no warning; the package's overrides state their reasons."""
    output = run("lintian", "--fail-on", "error,warning", "--display-info", deb)
    print("lintian: %s" % (output.strip() or "no remarks"), flush=True)


def check_installed_files():
    """What postinst made: a system user without login, the keys readable by it only."""
    user = pwd.getpwnam(USER)
    assert user.pw_uid < 1000 and user.pw_shell.endswith("nologin"), "not a system user: %r" % (user,)
    key = os.stat(os.path.join(KEY_FOLDER, "update-key-private.pem"))
    table = [  # path, owner, group, mode
        (os.path.join(KEY_FOLDER, "update-key-private.pem"), "root", USER, 0o640),
        (STRONG_KEY, "root", USER, 0o640),
        (STRONG_PUBLIC_KEY, "root", "root", 0o644),
        (KEY_FOLDER, "root", USER, 0o750),
        (STATE_FOLDER, USER, USER, 0o750),
        (SETTINGS, "root", "root", 0o600),
    ]
    for path, owner, group, mode in table:
        s = os.stat(path)
        seen = (pwd.getpwuid(s.st_uid).pw_name, grp.getgrgid(s.st_gid).gr_name, stat.S_IMODE(s.st_mode))
        assert seen == (owner, group, mode), "%s is %s:%s %o, not %s:%s %o" % ((path,) + seen + (owner, group, mode))
    assert key.st_size > 0 and os.stat(STRONG_KEY).st_size > 0
    print("installed: user %s (uid %d), keys %s:%s 0640" % (USER, user.pw_uid, "root", USER), flush=True)


def check_unit(unit):
    remarks = run("systemd-analyze", "verify", UNIT).strip()
    if remarks:
        print("systemd-analyze verify: " + remarks, flush=True)
    for key, expected in HARDENING.items():
        assert systemd_unit.setting(unit, key) == expected, "the unit has %s=%r, not %r" % (
            key, systemd_unit.setting(unit, key), expected)
    # The strong key is passed, also with a settings file kept from a version without it.
    command = systemd_unit.command_line(systemd_unit.setting(unit, "ExecStart"), systemd_unit.service_environment(unit))
    assert command[command.index("--strong-key") + 1] == STRONG_KEY, command
    older = dict(unit, Service=dict(unit["Service"], EnvironmentFile=[]))
    command = systemd_unit.command_line(systemd_unit.setting(older, "ExecStart"), systemd_unit.service_environment(older))
    assert command[command.index("--strong-key") + 1] == STRONG_KEY, "without the settings' line: %r" % command
    print("unit: systemd-analyze verify passed; %d hardening settings stated" % len(HARDENING), flush=True)


def free_port():
    for port in PORTS:
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise AssertionError("no free port in %d-%d" % (PORTS[0], PORTS[-1]))


def configure(port):
    """What an operator does after installing: sets the node's port and public URL in the
    settings file (a conffile, edited in place)."""
    changes = {"UPDATE_SERVER_PORT": str(port), "UPDATE_SERVER_PUBLIC_URL": d.PUBLIC_URL}
    lines = []
    for line in open(SETTINGS).read().splitlines():
        name = line.partition("=")[0]
        lines.append("%s=%s" % (name, changes.pop(name)) if name in changes else line)
    assert not changes, "the settings file lacks %s" % ", ".join(changes)
    with open(SETTINGS, "w") as f:
        f.write("\n".join(lines) + "\n")


def mount_points():
    """This process's mount points but the kernel's own file systems (/proc, /sys, /dev)."""
    points = []
    for line in open("/proc/self/mountinfo"):
        point = line.split()[4].encode().decode("unicode_escape")  # \040 and the like
        if not any(point == top or point.startswith(top + "/") for top in ("/proc", "/sys", "/dev")):
            points.append(point)
    return points


def sandbox_script(unit, state_folders):
    """Shell lines, run in a mount namespace of their own, that apply the unit's
    ProtectSystem=strict (every mount read-only but the state folders), PrivateTmp=yes
    and ProtectHome=yes as systemd does."""
    assert systemd_unit.setting(unit, "ProtectSystem") == "strict"
    lines = ["set -e"]
    lines += ["mount --bind %s %s" % (f, f) for f in state_folders]
    lines += ["mount -o remount,bind,ro '%s'" % p for p in mount_points() if p not in state_folders]
    if systemd_unit.setting(unit, "PrivateTmp") == "yes":
        lines += ["mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs %s" % f for f in ("/tmp", "/var/tmp")]
    if systemd_unit.setting(unit, "ProtectHome") == "yes":
        lines += ["mount -t tmpfs -o mode=000,ro tmpfs %s" % f for f in ("/home", "/root", "/run/user")
                  if os.path.isdir(f)]
    return lines


def start_as_unit(unit, log):
    """Starts the unit's ExecStart= as systemd would: its user and group, its settings
    file as the environment, its state folder made, read-only system, private /tmp, no
    new privileges, no capabilities. Answers the process (setpriv execs the program, so
    its pid is the node's)."""
    user = pwd.getpwnam(systemd_unit.setting(unit, "User"))
    group = grp.getgrnam(systemd_unit.setting(unit, "Group"))
    environment = systemd_unit.service_environment(unit)
    state_folders = []
    for name in systemd_unit.setting(unit, "StateDirectory", "").split():
        folder = os.path.join("/var/lib", name)
        os.makedirs(folder, exist_ok=True)
        os.chown(folder, user.pw_uid, group.gr_gid)
        os.chmod(folder, int(systemd_unit.setting(unit, "StateDirectoryMode", "0755"), 8))
        state_folders.append(folder)
    command = systemd_unit.command_line(systemd_unit.setting(unit, "ExecStart"), environment)
    privileges = ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(group.gr_gid), "--init-groups"]
    if systemd_unit.setting(unit, "NoNewPrivileges") == "yes":
        privileges.append("--no-new-privs")
    if systemd_unit.setting(unit, "CapabilityBoundingSet") == "":
        privileges += ["--bounding-set", "-all", "--inh-caps", "-all"]
    script = sandbox_script(unit, state_folders)
    script.append("cd %s" % systemd_unit.setting(unit, "WorkingDirectory", "/"))
    script.append("umask %s" % systemd_unit.setting(unit, "UMask", "0022"))
    script.append('exec "$@"')
    environment.update(PATH=SYSTEMD_PATH, USER=user.pw_name, LOGNAME=user.pw_name, HOME=user.pw_dir,
                       SHELL=user.pw_shell, STATE_DIRECTORY=":".join(state_folders), LANG="C.UTF-8")
    print("starting as the unit states: %s" % " ".join(command), flush=True)
    return subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", "\n".join(script),
                             "sh"] + privileges + ["--"] + command,
                            env=environment, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)


def wait_ready(process, port, log_path):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError("the node ended (%d):\n%s" % (process.returncode, open(log_path).read()))
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/health" % port, timeout=2) as answer:
                if answer.status == 200:
                    return answer.read().decode().strip()
        except OSError:
            pass
        time.sleep(0.2)
    raise AssertionError("no 200 from /health within 30 s:\n" + open(log_path).read())


def process_status(pid):
    fields = {}
    for line in open("/proc/%d/status" % pid):
        key, _, value = line.partition(":")
        fields[key] = value.split()
    return fields


def check_node(process, port, work, log_path):
    health = wait_ready(process, port, log_path)
    status = process_status(process.pid)
    uid, gid = pwd.getpwnam(USER).pw_uid, grp.getgrnam(USER).gr_gid
    assert status["Uid"] == [str(uid)] * 4 and status["Gid"] == [str(gid)] * 4, "runs as %r" % status["Uid"]
    assert status["NoNewPrivs"] == ["1"] and status["CapBnd"] == ["0000000000000000"] and \
        status["CapEff"] == ["0000000000000000"], "privileges left: %r" % status
    body_path = os.path.join(work, "body.bin")
    d.make_requests(BUILD, "body", COMPONENTS, body_path)
    code, headers, body = d.post_check(port, open(body_path, "rb").read())
    assert code == 200, "the check was answered %d" % code
    fault = d.answer_fault(headers, body, d.expected_versions(os.path.join(work, "catalogue.json"), COMPONENTS),
                           public_key=os.path.join(KEY_FOLDER, "update-key-public.pem"),
                           strong_public_key=STRONG_PUBLIC_KEY)
    assert fault is None, "the answer to the check: " + fault
    # The strong header is checked against the installed key, not the development one.
    strong = next(v for k, v in headers.items() if k.lower() == d.STRONG_SIGNATURE_HEADER.lower())
    assert not d.strong_signature_verifies(body, strong), \
        "the installed strong key is the development key"
    print("node on port %d as %s: /health %r; a check of %d components answered 200, signed with the "
          "package's RSA and strong keys" % (port, USER, health, COMPONENTS), flush=True)


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise AssertionError("the node still ran 15 s after SIGTERM")


def check_key_kept(deb):
    """The keys are made once: installing again keeps them, and so does removing the
    package without purging it (with the settings and the state folder), since clients
    embed their public halves. An installation with the RSA key alone (from a version
    without the strong key) gets a strong key beside it."""
    key_path = os.path.join(KEY_FOLDER, "update-key-private.pem")
    key = open(key_path, "rb").read()
    strong = open(STRONG_KEY, "rb").read()
    run("dpkg", "--install", deb)
    assert open(key_path, "rb").read() == key, "installing again replaced the key"
    assert open(STRONG_KEY, "rb").read() == strong, "installing again replaced the strong key"
    os.remove(STRONG_KEY)
    os.remove(STRONG_PUBLIC_KEY)
    output = run("dpkg", "--install", deb)
    assert "made a new strong key" in output and "made a new update key" not in output, output
    assert open(key_path, "rb").read() == key, "adding the strong key replaced the RSA key"
    check_installed_files()
    strong = open(STRONG_KEY, "rb").read()
    run("dpkg", "--remove", PACKAGE)
    assert not os.path.exists("/usr/bin/update-server"), "remove left the program"
    gone = [path for path in (key_path, STRONG_KEY, SETTINGS, os.path.join(STATE_FOLDER, "catalogue.db"))
            if not os.path.exists(path)]
    assert not gone, "remove (without purge) took %s" % ", ".join(gone)
    assert open(key_path, "rb").read() == key, "removing replaced the key"
    assert open(STRONG_KEY, "rb").read() == strong, "removing replaced the strong key"
    print("installed again (a strong key added to the RSA key alone) and removed: the keys, the settings and the "
          "state folder kept", flush=True)


def check_purged():
    assert not installed(), "the package is still installed"
    left = [path for path in LEFT_BEHIND if os.path.lexists(path)]
    assert not left, "purge left %s" % ", ".join(left)
    assert not user_exists() and not group_exists(), "purge left the user or group %s" % USER
    print("purged: no file, folder, user or group of the package left", flush=True)


def main():
    check_preconditions()
    work = tempfile.mkdtemp(prefix="package-test-")
    process = None
    try:
        with d.Deadline(TEST_BOUND_SECONDS):
            deb = run(BUILD_DEB, os.path.join(BUILD, "bin", "update-server"), work).strip().splitlines()[-1]
            print("built %s" % os.path.basename(deb), flush=True)
            check_lintian(deb)
            run("dpkg", "--install", deb)
            check_installed_files()
            unit = systemd_unit.read_unit(UNIT)
            check_unit(unit)
            port = free_port()
            configure(port)
            # The operator fills the catalogue as the service's user.
            catalogue = os.path.join(work, "catalogue.json")
            d.make_requests(BUILD, "catalogue", COMPONENTS, catalogue)
            database = systemd_unit.read_environment_file(SETTINGS)["UPDATE_SERVER_DB"]
            with open(catalogue) as source:
                run("runuser", "-u", USER, "--", "update-server", "catalogue", "import", "--db", database,
                    stdin=source)
            log_path = os.path.join(work, "node.log")
            with open(log_path, "w") as log:
                process = start_as_unit(unit, log)
            check_node(process, port, work, log_path)
            code = stop(process)
            assert code == 0, "the node ended with %d after SIGTERM:\n%s" % (code, open(log_path).read())
            check_key_kept(deb)
            run("dpkg", "--purge", PACKAGE)
            check_purged()
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        if installed():
            subprocess.run(["dpkg", "--purge", PACKAGE], capture_output=True, timeout=120)
        shutil.rmtree(work, ignore_errors=True)
    print("package test passed")


if __name__ == "__main__":
    main()
