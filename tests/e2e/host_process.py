"""One run of vlhost.exe under Wine, as the end-to-end tests start it."""
import subprocess


def run_vlhost(args, timeout):
    """Runs `args` (the wine-run script, vlhost.exe and its options) and answers
    (exit code, console lines). A run that does not finish within `timeout` seconds
    fails with the console it had printed, which shows where the host stood (a window
    nobody answers blocks it)."""
    try:
        result = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        partial = expired.stdout.decode(errors="replace") if isinstance(expired.stdout, bytes) else expired.stdout
        raise AssertionError(f"vlhost did not finish within {timeout} s; its console so far:\n{partial}") from None
    return result.returncode, [line.rstrip("\r") for line in result.stdout.splitlines()]
