# GIMP 3.0's side of gimp3_python_bench.sh, run by Python-Fu in a GIMP whose
# profile holds one variant of the plug-ins (the programs written in C, or
# the Python folder).  The batch command sets bench_dir, bench_variant,
# bench_mode, bench_round and bench_repeats.
#   mode "time":   every case once to warm up, then once timed, in an order
#                  turned by the round; "VARIANT<TAB>CASE<TAB>SECONDS" lines
#                  appended to times.txt.
#   mode "memory": every case bench_repeats times; a wrapper that stands in
#                  for the plug-in appends one line to rss.log per call it
#                  runs, in a profile of this GIMP's alone (the rss.log of
#                  each variant starts empty): "VARIANT<TAB>CASE<TAB>KIB"
#                  lines appended to memory.txt.
# The exports are of images opened before the cases by the same variant's
# loader (the frames as 200 layers).
import os
import time

import gi
gi.require_version('Gimp', '3.0')
from gi.repository import Gimp, Gio  # noqa: E402

d = bench_dir  # noqa: F821
variant = bench_variant  # noqa: F821
NI = Gimp.RunMode.NONINTERACTIVE


def gfile(name):
    return Gio.File.new_for_path(d + name)


def open_file(name):
    image = Gimp.file_load(NI, gfile(name))
    if image is None:
        raise RuntimeError('GIMP could not open ' + name)
    return image


def export(image, name):
    if not Gimp.file_save(NI, image, gfile(name), None):
        raise RuntimeError('GIMP could not export ' + name)


# A case is (name, setup, call, after): only call is timed.  Each export
# writes a new file, as a batch export into a fresh folder does: a file
# that replaces another is synced to the disk first, the disk's time and
# not the plug-in's.
opened = []


def open_case(name):
    def call():
        opened.append(open_file(name))

    def after():
        opened.pop().delete()
    return ('open ' + name, lambda: None, call, after)


def export_case(image, picture, ext):
    out = 'out-%s.%s' % (variant, ext)

    def setup():
        if os.path.exists(d + out):
            os.remove(d + out)
    return ('export %s.%s' % (picture, ext), setup, lambda: export(image, out), lambda: None)


background = open_file('background.blk')
frames = open_file('frames.c16')
cases = [open_case('background.blk'), open_case('frames.c16'), open_case('frames.s16'),
         export_case(background, 'background', 'blk'), export_case(frames, 'frames', 'c16'),
         export_case(frames, 'frames', 's16')]


def run(case):
    _, setup, call, after = case
    setup()
    start = time.perf_counter()
    call()
    seconds = time.perf_counter() - start
    after()
    return seconds


if bench_mode == 'time':  # noqa: F821
    for case in cases:
        run(case)
    turn = bench_round % len(cases)  # noqa: F821
    lines = []
    for case in cases[turn:] + cases[:turn]:
        lines.append('%s\t%s\t%.4f\n' % (variant, case[0], run(case)))
    with open(d + 'times.txt', 'a') as f:
        f.writelines(lines)
else:
    # The wrapper writes its line once the plug-in has exited, which may be
    # after GIMP has its reply: each call's line is awaited before the next
    # call, so the lines come in the order of the calls.
    log = d + 'rss.log'
    seen = [0]

    def next_line():
        deadline = time.monotonic() + 60
        while True:
            if os.path.exists(log):
                with open(log) as f:
                    lines = f.read().splitlines()
                if len(lines) > seen[0]:
                    seen[0] += 1
                    return lines[seen[0] - 1]
            if time.monotonic() > deadline:
                raise RuntimeError('the memory wrapper logged no line for call %d' % (seen[0] + 1))
            time.sleep(0.05)
    next_line()  # the opens of the images to export
    next_line()
    lines = []
    for _ in range(bench_repeats):  # noqa: F821
        for case in cases:
            run(case)
            lines.append('%s\t%s\t%s\n' % (variant, case[0], next_line().split()[0]))
    with open(d + 'memory.txt', 'a') as f:
        f.writelines(lines)

background.delete()
frames.delete()
