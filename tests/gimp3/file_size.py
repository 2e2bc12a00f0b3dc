# Exports under a file size limit smaller than the files: each export is
# refused with its reason, and a file that was there keeps its bytes (opened
# again, it is the small picture it was).
import os

from g3lib import Gimp, Report, export, image_count, load, out, set_pixels


def filled_image(width, height):
    image = Gimp.Image.new(width, height, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, 'filled', width, height, Gimp.ImageType.RGB_IMAGE, 100,
                           Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    set_pixels(layer, bytes([200, 100, 48]) * (width * height), "R'G'B' u8")
    return image


report = Report('file_size_report.txt')
small, big = filled_image(4, 4), filled_image(300, 300)
for kind in ('c16', 's16', 'blk'):
    old, new = out('old.' + kind), out('new.' + kind)
    status, message = export('file-%s-export' % kind, small, old)
    assert status == Gimp.PDBStatusType.SUCCESS, (kind, status, message)
    for tag, name in (('new', new), ('old', old)):
        status, message = export('file-%s-export' % kind, big, name)
        report(tag, kind, status.value_nick, message)
    back = load('file-%s-load' % kind, old)
    report('kept', kind, back.get_width())
    back.delete()
small.delete()
big.delete()
report('left', ' '.join(sorted(n for n in os.listdir(out('')) if not n.endswith('.txt'))))
report('images', image_count())
report.close()
