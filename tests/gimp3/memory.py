# Under a memory limit (ulimit -v, for the plug-ins alone): a frame far
# larger as RGBA than the plug-in may hold opens, a band at a time; the
# largest frame there is gives its preview; an export whose frame cannot
# be held is refused with a reason that names its size.
from g3lib import Gimp, Report, call, export, fixture, gfile, image_count, load, out, pixels

report = Report('memory_report.txt')
image = load('file-c16-load', fixture('large.c16'))
layer = image.get_layers()[0]
row = pixels(layer)[:8]  # the first row's first two pixels
report('opened', layer.get_width(), layer.get_height(), ' '.join(str(v) for v in row))
image.delete()

status, values = call('file-c16-load-thumb', file=gfile(fixture('largest.c16')), thumb_size=128)
thumb = values[0]
report('preview', status.value_nick, thumb.get_width(), thumb.get_height(), 'full', values[1],
       values[2])
thumb.delete()

image = Gimp.Image.new(65535, 65535, Gimp.ImageBaseType.RGB)
layer = Gimp.Layer.new(image, 'big', 65535, 65535, Gimp.ImageType.RGBA_IMAGE, 100,
                       Gimp.LayerMode.NORMAL)
image.insert_layer(layer, None, 0)
status, message = export('file-c16-export', image, out('big.c16'))
report('export', status.value_nick, message)
image.delete()
report('images', image_count())
report.close()
