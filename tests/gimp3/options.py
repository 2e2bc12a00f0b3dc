# The C16 and S16 exports' image options (black-visible, alpha-threshold),
# and layer masks, which the export applies: each export opened again and
# its pixels reported, one line per pixel value.
from g3lib import (Gimp, Report, export, image_count, load, one_layer_image, out, pixels,
                   set_pixels)

ROW = [(0, 0, 0, 255), (200, 100, 50, 255), (200, 100, 50, 100), (200, 100, 50, 200),
       (10, 10, 10, 0), (4, 2, 4, 255)]


def reloaded(kind, name):
    back = load('file-%s-load' % kind, name)
    data = pixels(back.get_layers()[0])
    back.delete()
    return ' | '.join(' '.join(str(v) for v in data[i:i + 4]) for i in range(0, len(data), 4))


report = Report('options_report.txt')
image, _ = one_layer_image('row', len(ROW), 1, bytes(v for px in ROW for v in px))
for tag, options in [('defaults', {}), ('black', {'black_visible': True}),
                     ('threshold', {'alpha_threshold': 150}),
                     ('both', {'black_visible': True, 'alpha_threshold': 201})]:
    for kind in ('c16', 's16'):
        name = out('%s.%s' % (tag, kind))
        status, message = export('file-%s-export' % kind, image, name, **options)
        assert status == Gimp.PDBStatusType.SUCCESS, (tag, kind, status, message)
        report(tag, kind, reloaded(kind, name))
image.delete()

# A mask hiding the right half of a red layer.
image, layer = one_layer_image('masked', 4, 2, bytes([248, 0, 0, 255]) * 8)
mask = layer.create_mask(Gimp.AddMaskType.BLACK)
layer.add_mask(mask)
set_pixels(mask, bytes([255, 255, 0, 0]) * 2, "Y' u8")
for kind in ('c16', 's16'):
    name = out('masked.' + kind)
    status, message = export('file-%s-export' % kind, image, name)
    assert status == Gimp.PDBStatusType.SUCCESS, (kind, status, message)
    report('masked', kind, reloaded(kind, name))
report('mask kept', layer.get_mask() is not None, 'images', image_count())
image.delete()
report.close()
