# GIMP 3.0's side of gimp3_bench.sh, run by Python-Fu in one GIMP: first
# (MODE "prepare") the reference files made from the pictures through our
# loaders (BMP, ICO, XCF and the no-decode .ndc files); then (MODE "time")
# every case once to warm up and ROUNDS times in rotation, each call timed
# alone, and the medians written to TIMES, one "case seconds" a line.
# bench_dir, bench_mode and bench_rounds are set by the batch command.
import statistics
import struct
import time

import gi
gi.require_version('Gimp', '3.0')
gi.require_version('Gegl', '0.4')
from gi.repository import Gegl, Gimp, Gio  # noqa: E402

d = bench_dir  # noqa: F821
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


def write_ndc(image, name, mode):
    layers = list(reversed(image.get_layers()))
    parts = [b'NDC1', struct.pack('<4I', mode, image.get_width(), image.get_height(), len(layers))]
    for layer in layers:
        alpha = layer.has_alpha()
        w, h = layer.get_width(), layer.get_height()
        fmt = "R'G'B'A u8" if alpha else "R'G'B' u8"
        parts.append(struct.pack('<3I', w, h, 4 if alpha else 3))
        parts.append(layer.get_buffer().get(Gegl.Rectangle.new(0, 0, w, h), 1.0, fmt,
                                            Gegl.AbyssPolicy.NONE))
    with open(d + name, 'wb') as f:
        f.write(b''.join(parts))


if bench_mode == 'prepare':  # noqa: F821
    background = open_file('background.blk')
    export(background, 'background.bmp')
    write_ndc(background, 'background-whole.ndc', 0)
    write_ndc(background, 'background-band.ndc', 1)
    background.delete()
    frames = open_file('frames.c16')
    export(frames, 'frames.ico')
    export(frames, 'frames.xcf')
    write_ndc(frames, 'frames.ndc', 0)
    frames.delete()
else:
    background = open_file('background.blk')
    frames = open_file('frames.c16')
    cases = []
    for name in ('background.blk', 'background.bmp', 'background-band.ndc',
                 'background-whole.ndc', 'frames.c16', 'frames.s16', 'frames.ico',
                 'frames.xcf', 'frames.ndc'):
        cases.append(('open ' + name, lambda name=name: open_file(name).delete()))
    for image, ext in ((background, 'blk'), (background, 'bmp'), (frames, 'c16'),
                       (frames, 's16'), (frames, 'ico')):
        picture = 'background' if image == background else 'frames'
        cases.append(('export %s.%s' % (picture, ext),
                      lambda image=image, ext=ext: export(image, 'out.' + ext)))
    times = {name: [] for name, _ in cases}
    for _, run in cases:
        run()
    rounds = bench_rounds  # noqa: F821
    for r in range(rounds):
        for k in range(len(cases)):
            name, run = cases[(k + r) % len(cases)]
            start = time.perf_counter()
            run()
            times[name].append(time.perf_counter() - start)
    with open(d + 'times.txt', 'w') as f:
        for name, _ in cases:
            f.write('%s %.4f\n' % (name, statistics.median(times[name])))
    background.delete()
    frames.delete()
