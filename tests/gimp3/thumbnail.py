# The thumbnail procedures: for each file and size (GIMP asks for 16 to 2014), the preview's size, the
# full image's size, type and layer count as the reply gives them, and how
# the preview's pixels compare with the full load's first frame or picture:
# "same" (the preview is not scaled down), or "within" (scaled down, each
# channel of each preview pixel between the least and the most of the pixels
# it covers).
from g3lib import Gimp, Report, call, fixture, gfile, image_count, load, pixels

CASES = [('file-c16-load', 'walk.left.c16', 128), ('file-c16-load', 'walk.left.c16', 16),
         ('file-s16-load', 'WALK.S16', 20), ('file-c16-load', 'flags2.c16', 64),
         ('file-s16-load', 'flags0.s16', 64), ('file-c16-load', 'many.c16', 16),
         ('file-blk-load', 'grid.blk', 512), ('file-blk-load', 'grid.blk', 48),
         ('file-blk-load', 'example.blk', 100)]


def compare(preview, full, channels):
    pw, ph = preview.get_width(), preview.get_height()
    fw, fh = full.get_width(), full.get_height()
    fmt = "R'G'B'A u8" if channels == 4 else "R'G'B' u8"
    small, big = pixels(preview, fmt), pixels(full, fmt)
    if (pw, ph) == (fw, fh):
        return 'same' if small == big else 'differs'
    rows = [[y for y in range(fh) if y * ph // fh == ty] for ty in range(ph)]
    columns = [[x for x in range(fw) if x * pw // fw == tx] for tx in range(pw)]
    for ty in range(ph):
        for tx in range(pw):
            covered = [(y * fw + x) * channels for y in rows[ty] for x in columns[tx]]
            for c in range(channels):
                values = [big[at + c] for at in covered]
                if not min(values) <= small[(ty * pw + tx) * channels + c] <= max(values):
                    return 'outside at %d %d' % (tx, ty)
    return 'within'


report = Report('thumbnail_report.txt')
for loader, name, size in CASES:
    thumb = loader.replace('-load', '-load-thumb')
    status, values = call(thumb, file=gfile(fixture(name)), thumb_size=size)
    assert status == Gimp.PDBStatusType.SUCCESS, (name, size, status, values)
    preview, width, height, kind, layers = values
    full = load(loader, fixture(name))
    first = full.get_layers()[-1]
    channels = 4 if first.has_alpha() else 3
    report(name, size, 'preview', preview.get_width(), preview.get_height(),
           'full', width, height, kind.value_nick, layers, len(preview.get_layers()),
           compare(preview.get_layers()[0], first, channels))
    preview.delete()
    full.delete()
status, values = call('file-c16-load-thumb', file=gfile(fixture('cut.c16')), thumb_size=32)
report('cut.c16', status.value_nick, values[0] if values else '-')
report('images left', image_count())
report.close()
