#!/usr/bin/python3
"""The Send to Device benchmark's own tools, on made-up runs: the per-part split from
console line times, the probe's waits of one stretch, the temporary-space watch and
where the prefix keeps its temporary folder."""

import importlib.util
import os
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
bench_import = importlib.util.spec_from_file_location("send_to_device_bench", os.path.join(HERE, "send_to_device_bench.py"))
bench = importlib.util.module_from_spec(bench_import)
bench_import.loader.exec_module(bench)


def track_lines(*steps):
    """(time, kind) pairs as console lines of one made-up track each."""
    text = {"D": "Decoding Z:\\a.wav => C:\\t\\SDV1.tmp", "E": "Encoding C:\\t\\SDV1.tmp => C:\\t\\SDV1.tmp.mp3",
            "R": "Running: lame.exe ...", "C": "Conversion Complete", "W": "WARNING : something"}
    return [(t, text[kind]) for t, kind in steps]


class split_conversion_test(unittest.TestCase):
    def test_one_track_after_the_other_is_split_by_part(self):
        lines = track_lines((1.0, "D"), (1.5, "E"), (4.0, "R"), (4.1, "D"), (4.3, "E"), (7.0, "R"), (7.1, "C"))
        split = bench.split_conversion(lines, 8.0)
        self.assertIsNone(split["why"])
        self.assertAlmostEqual(1.0, split["before"])
        self.assertAlmostEqual(0.7, split["decode"])
        self.assertAlmostEqual(5.2, split["encode"])
        self.assertAlmostEqual(1.0, split["after"])

    def test_not_meaningful_when_tracks_overlap_or_lines_come_in_bursts(self):
        cases = [
            ("interleave", [(1.0, "D"), (1.5, "E"), (1.6, "D"), (2.0, "E"), (5.0, "R"), (5.1, "R"), (5.2, "C")]),
            # Each track's lines printed together once it is done.
            ("fall between", [(4.0, "D"), (4.0, "E"), (4.0, "R"), (7.0, "D"), (7.0, "E"), (7.0, "R"), (7.1, "C")]),
            # "Running:" printed as each encoder starts, the encoders ending later.
            ("fall between", [(1.0, "D"), (1.1, "E"), (1.1, "R"), (1.2, "D"), (1.3, "E"), (1.3, "R"), (6.0, "C")]),
        ]
        for expected, steps in cases:
            with self.subTest(steps=steps):
                split = bench.split_conversion(track_lines(*steps), 8.0)
                self.assertIn(expected, split["why"])

    def test_a_run_without_conversion_is_an_error(self):
        with self.assertRaises(RuntimeError):
            bench.split_conversion(track_lines((1.0, "W")), 2.0)


class waits_within_test(unittest.TestCase):
    def test_the_waits_that_overlap_the_stretch(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "waits.txt")
            with open(path, "w") as f:
                # sent (s), wait (ms), answered: before, overlapping the start, inside, after
                f.write("100.0 5.0 1\n109.0 2000.0 1\n111.0 150.0 1\n112.0 1.0 1\n120.5 3.0 1\n")
            d = bench.waits_within(path, 110.0, 120.0)
            self.assertEqual({"probes": 3, "median_ms": 150.0, "p99_ms": 2000.0, "max_ms": 2000.0, "over_100ms": 2},
                             d)
            self.assertEqual(0, bench.waits_within(path, 200.0, 201.0)["probes"])


class temporary_watch_test(unittest.TestCase):
    def test_peak_of_the_conversion_files_alone_and_what_is_left(self):
        with tempfile.TemporaryDirectory() as folder:
            def write(name, size):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"\0" * size)

            write("SDV9.tmp", 10_000)  # there before the run: not counted
            watch = bench.temporary_watch(folder, interval=0.005)
            write("SDV1.tmp", 1000)
            write("SDV1.tmp.mp3", 500)
            write("other.tmp", 7000)
            time.sleep(0.2)
            os.remove(os.path.join(folder, "SDV1.tmp"))
            write("SDV2.tmp", 300)
            time.sleep(0.2)
            peak, files, left = watch.finish()
            self.assertEqual((1500, 2, {"SDV1.tmp.mp3", "SDV2.tmp"}), (peak, files, left))


class prefix_temporary_folder_test(unittest.TestCase):
    def test_temp_as_the_registry_keeps_it(self):
        user = bench.getpass.getuser()
        cases = [
            ('"TEMP"=str(2):"%USERPROFILE%\\\\AppData\\\\Local\\\\Temp"', ["users", user, "AppData", "Local", "Temp"]),
            ('"TEMP"="C:\\\\users\\\\someone\\\\Temp"', ["users", "someone", "Temp"]),
            (None, ["users", user, "Temp"]),
        ]
        for value, parts in cases:
            with self.subTest(value=value), tempfile.TemporaryDirectory() as prefix:
                if value:
                    with open(os.path.join(prefix, "user.reg"), "w") as f:
                        f.write(f'[Control Panel\\\\Desktop] 1\n"TEMP"="wrong"\n\n[Environment] 1\n{value}\n"TMP"="x"\n')
                self.assertEqual(os.path.join(prefix, "drive_c", *parts), bench.prefix_temporary_folder(prefix))


if __name__ == "__main__":
    unittest.main()
