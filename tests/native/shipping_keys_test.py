#!/usr/bin/env python3
"""A build for shipping refuses the development keys: configuring the shipped 32-bit
build without VL_TEST_BUILD fails while either public key's private half is in the
repository, and succeeds with keys of one's own.

Usage: shipping_keys_test.py SOURCE_FOLDER WORK_FOLDER [unittest args]
"""
import os
import shutil
import subprocess
import sys
import unittest

SOURCE, WORK = sys.argv[1:3]
DEV_KEYS = os.path.join(SOURCE, "server", "dev-keys")
DEV_RSA = os.path.join(DEV_KEYS, "development-only-update-key-public.pem")
DEV_STRONG = os.path.join(DEV_KEYS, "development-only-update-key-strong-public.pem")
DEV_STRONG_NEXT = os.path.join(DEV_KEYS, "development-only-update-key-strong-next-public.pem")


def own_keys(folder):
    """A new RSA-512 key pair and two P-256 ones; answers the three public key files."""
    os.makedirs(folder, exist_ok=True)
    made = []
    p256 = ["-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"]
    for name, options in (("rsa", ["-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:512"]), ("strong", p256),
                          ("strong-next", p256)):
        private, public = os.path.join(folder, f"{name}.pem"), os.path.join(folder, f"{name}.pub.pem")
        subprocess.run(["openssl", "genpkey", *options, "-out", private], check=True, capture_output=True)
        subprocess.run(["openssl", "pkey", "-in", private, "-pubout", "-out", public], check=True, capture_output=True)
        made.append(public)
    return made


def configure(build, *definitions):
    shutil.rmtree(build, ignore_errors=True)
    return subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja",
                           f"-DCMAKE_TOOLCHAIN_FILE={SOURCE}/cmake/toolchain-mingw-i686.cmake",
                           "-DCMAKE_BUILD_TYPE=Release", *[f"-D{d}" for d in definitions]],
                          capture_output=True, text=True)


class ShippingKeys(unittest.TestCase):
    def test_development_keys_are_refused_and_own_keys_taken(self):
        rsa, strong, strong_next = own_keys(os.path.join(WORK, "own-keys"))
        build = os.path.join(WORK, "build")
        cases = [
            ("the development keys (the defaults)", [], [DEV_RSA, DEV_STRONG, DEV_STRONG_NEXT]),
            ("own RSA key, development strong keys", [f"VL_UPDATE_PUBLIC_KEY={rsa}"], [DEV_STRONG, DEV_STRONG_NEXT]),
            ("development RSA key, own strong key", [f"VL_UPDATE_STRONG_PUBLIC_KEY={strong}"], [DEV_RSA]),
            ("a development key as the next strong key",
             [f"VL_UPDATE_PUBLIC_KEY={rsa}", f"VL_UPDATE_STRONG_PUBLIC_KEY={strong};{DEV_STRONG_NEXT}"],
             [DEV_STRONG_NEXT]),
            ("own keys", [f"VL_UPDATE_PUBLIC_KEY={rsa}", f"VL_UPDATE_STRONG_PUBLIC_KEY={strong}"], []),
            ("own keys, with the next strong key",
             [f"VL_UPDATE_PUBLIC_KEY={rsa}", f"VL_UPDATE_STRONG_PUBLIC_KEY={strong};{strong_next}"], []),
        ]
        for what, definitions, refused in cases:
            with self.subTest(what=what):
                result = configure(build, *definitions)
                output = result.stdout + result.stderr
                # CMake wraps its messages: compare with blanks collapsed.
                flat = " ".join(output.split())
                self.assertEqual(0 if not refused else 1, result.returncode, output)
                for key in (DEV_RSA, DEV_STRONG, DEV_STRONG_NEXT):
                    line = f"{key}: its private key is in the repository"
                    self.assertEqual(key in refused, line in flat, output)
                if refused:
                    self.assertIn("-DVL_TEST_BUILD=ON", flat)
                else:
                    # A shipping build makes the components and no tests.
                    self.assertFalse(os.path.exists(os.path.join(build, "tests")), "tests configured")
                    self.assertTrue(os.path.exists(os.path.join(build, "upkeep")))
        # The same development keys are fine for an explicit test build.
        result = configure(build, "VL_TEST_BUILD=ON", "VL_SMOKE_ONLY=ON")
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
