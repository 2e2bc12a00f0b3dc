# The C16 export's dialog in GIMP's interface: an interactive export from a
# display asks for its options, and what the dialog is given is what the
# file holds.  Before each export the keys a person would press go to
# out/keys.txt, which dialog.sh types once the dialog shows: Return (the
# defaults), Alt+B Return (black stays visible), Escape (cancelled).
import os

from g3lib import Gimp, Report, export, image_count, load, one_layer_image, out, pixels

ROW = [(0, 0, 0, 255), (200, 100, 50, 255), (10, 10, 10, 0)]


def first_pixel(name):
    back = load('file-c16-load', name)
    data = pixels(back.get_layers()[0])
    back.delete()
    return ' '.join(str(v) for v in data[:4])


def interactive(keys, name):
    with open(out('keys.txt'), 'w') as f:
        f.write(keys + '\n')
    return export('file-c16-export', image, name, mode=Gimp.RunMode.INTERACTIVE)


report = Report('dialog_report.txt')
image, _ = one_layer_image('row', len(ROW), 1, bytes(v for px in ROW for v in px))
display = Gimp.Display.new(image)

status, _ = export('file-c16-export', image, out('batch.c16'))
report('batch', status.value_nick, first_pixel(out('batch.c16')))
status, _ = interactive('Return', out('defaults.c16'))
with open(out('batch.c16'), 'rb') as a, open(out('defaults.c16'), 'rb') as b:
    same = a.read() == b.read()
report('defaults', status.value_nick, 'same bytes as batch', same)
status, _ = interactive('alt+b Return', out('black.c16'))
report('black', status.value_nick, first_pixel(out('black.c16')))
status, _ = interactive('Escape', out('cancelled.c16'))
report('cancelled', status.value_nick, 'file', os.path.exists(out('cancelled.c16')))
display.delete()
image.delete()
report('images', image_count())
report.close()
