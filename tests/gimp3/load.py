# Opens every fixture through its load procedure, interactively as GIMP
# opens files from the command line, and reports what GIMP holds: image size
# and layer count, then each layer from the top down (name, size, offsets,
# type, mode, opacity, visibility).  Every frame goes onto one transparent
# sheet, side by side from the left, frame 0 of the first file first, written
# raw to out/load_sheet.raw.  Files GIMP opened from its command line are
# reported in out/command_line.txt.
from g3lib import Gimp, Report, fixture, image_count, load, out, pixels, read_cases

with open(out('command_line.txt'), 'w') as f:
    for image in reversed(Gimp.get_images()):
        imported = image.get_imported_file()
        f.write(' '.join(['opened', imported.get_path() if imported else '-'] +
                         [layer.get_name() for layer in image.get_layers()]) + '\n')
        image.delete()

cases = read_cases('load_cases.scm')
width, height = cases['sheet-width'], cases['sheet-height']
sheet = bytearray(width * height * 4)
x0 = 0
report = Report('load_report.txt')
for tag, procedure, name in cases['load-cases']:
    image = load(procedure, fixture(name), Gimp.RunMode.INTERACTIVE)
    layers = image.get_layers()
    report('image', tag, image.get_width(), image.get_height(), len(layers))
    for layer in layers:
        _, ox, oy = layer.get_offsets()
        report('layer', tag, layer.get_name(), layer.get_width(), layer.get_height(), ox, oy,
               int(layer.type()), 'mode', int(layer.get_mode()),
               'opacity', round(layer.get_opacity()), 'visible', int(layer.get_visible()))
    for layer in reversed(layers):
        w, h = layer.get_width(), layer.get_height()
        data = pixels(layer)
        for y in range(h):
            at = (y * width + x0) * 4
            sheet[at:at + 4 * w] = data[y * 4 * w:(y + 1) * 4 * w]
        x0 += w
    image.delete()
report('images left', image_count())
report.close()
with open(out('load_sheet.raw'), 'wb') as f:
    f.write(sheet)
