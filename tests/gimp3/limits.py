# Sizes at and beyond the formats' 16-bit fields, and files that cannot be
# written: refused with the reason and no file.  Layers this large cost
# nothing until painted.  Then runs longer than a run tag holds, saved and
# opened again.
import os

from g3lib import Gimp, Report, export, image_count, load, out, pixels, set_pixels


def image_with(width, height, kind):
    base = Gimp.ImageBaseType.GRAY if kind == Gimp.ImageType.GRAY_IMAGE else Gimp.ImageBaseType.RGB
    image = Gimp.Image.new(width, height, base)
    layer = Gimp.Layer.new(image, 'big', width, height, kind, 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    return image, layer


report = Report('limits_report.txt')
for tag, procedure, width, height, kind, name in [
        ('wide', 'file-c16-export', 65536, 2, Gimp.ImageType.RGBA_IMAGE, 'wide.c16'),
        ('tall', 'file-s16-export', 1, 65536, Gimp.ImageType.RGB_IMAGE, 'tall.s16'),
        ('tiles', 'file-blk-export', 32768, 32768, Gimp.ImageType.RGB_IMAGE, 'tiles.blk'),
        ('nofolder_c16', 'file-c16-export', 4, 4, Gimp.ImageType.RGB_IMAGE, 'no/such/folder/x.c16'),
        ('nofolder_s16', 'file-s16-export', 4, 4, Gimp.ImageType.GRAY_IMAGE, 'no/such/folder/x.s16'),
        ('nofolder_blk', 'file-blk-export', 4, 4, Gimp.ImageType.GRAY_IMAGE, 'no/such/folder/x.blk')]:
    image, _ = image_with(width, height, kind)
    status, message = export(procedure, image, out(name))
    report(tag, status.value_nick, 'file' if os.path.exists(out(name)) else 'nofile')
    report(message)
    image.delete()

image, layer = image_with(40000, 2, Gimp.ImageType.RGBA_IMAGE)
set_pixels(layer, bytes([200, 100, 48, 255]) * 40000 + bytes(4 * 40000), "R'G'B'A u8")
for kind in ('c16', 's16'):
    name = out('long.' + kind)
    status, message = export('file-%s-export' % kind, image, name)
    report('saved', kind, status.value_nick)
    back = load('file-%s-load' % kind, name)
    again = back.get_layers()[0]
    data = pixels(again)
    ends = [data[at:at + 4] for at in (0, 4 * 39999, 4 * 40000, 4 * 79999)]
    report('reloaded', kind, again.get_width(), again.get_height(),
           ' '.join(' '.join(str(v) for v in end) for end in ends))
    back.delete()
image.delete()
report('images', image_count())
report.close()
