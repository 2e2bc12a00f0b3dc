# Every procedure of the Python plug-in called when its library is not what
# it needs: each fails with the plug-in's own message, and GIMP goes on.
from g3lib import Gimp, Report, call, fixture, gfile, image_count, one_layer_image

report = Report('library_report.txt')
status, values = call('file-c16-load', run_mode=Gimp.RunMode.NONINTERACTIVE,
                      file=gfile(fixture('walk.left.c16')))
report('load', status.value_nick, values[0] if values else '-')
status, values = call('file-blk-load-thumb', file=gfile(fixture('example.blk')), thumb_size=64)
report('thumbnail', status.value_nick, values[0] if values else '-')
image, _ = one_layer_image('x', 4, 4)
status, values = call('file-s16-export', run_mode=Gimp.RunMode.NONINTERACTIVE, image=image,
                      file=gfile(fixture('../library.s16')))
report('export', status.value_nick, values[0] if values else '-')
image.delete()
report('images', image_count())
report.close()
