# Builds each image of the save cases in GIMP and exports it as listed.  A
# case is (tag base precision width height layers saves):
#   base       "rgb", "gray", or "indexed" (built as RGB, then converted)
#   precision  0, or the precision the 8-bit image is converted to
#   layers     bottom first: (kind w h x y visible rects children), kind one
#              of rgb rgba gray graya group; rects (x y w h r g b a) painted
#              in order; a group's children are layers of the same form
#   saves      (procedure run-mode drawable-index output-name); the GIMP 2.10
#              save procedure's name, whose export this is; GIMP 3.0 exports
#              the image, so the drawable is not used
# After each export the report says how many images GIMP holds (the export's
# copy must be gone) and whether the image kept its base type and layers.
from g3lib import Gimp, Report, call, export, image_count, out, read_cases, set_pixels

TYPES = {'rgb': (Gimp.ImageType.RGB_IMAGE, "R'G'B' u8", 3),
         'rgba': (Gimp.ImageType.RGBA_IMAGE, "R'G'B'A u8", 4),
         'gray': (Gimp.ImageType.GRAY_IMAGE, "Y' u8", 1),
         'graya': (Gimp.ImageType.GRAYA_IMAGE, "Y'A u8", 2)}


def paint(layer, kind, w, h, rects):
    _, fmt, bpp = TYPES[kind]
    # black where nothing is painted, clear if the layer has alpha
    data = bytearray(w * h * bpp)
    for x, y, rw, rh, r, g, b, a in rects:
        px = {1: [r], 2: [r, a], 3: [r, g, b], 4: [r, g, b, a]}[bpp]
        px = bytes(px)
        for yy in range(y, y + rh):
            row = (yy * w + x) * bpp
            data[row:row + rw * bpp] = px * rw
    set_pixels(layer, bytes(data), fmt)


def add_layer(image, parent, plan):
    kind, w, h, x, y, visible, rects, children = plan[:8]
    if kind == 'group':
        group = Gimp.GroupLayer.new(image, 'group')
        image.insert_layer(group, parent, 0)
        for child in children:
            add_layer(image, group, child)
        return group
    layer = Gimp.Layer.new(image, kind, w, h, TYPES[kind][0], 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, parent, 0)
    paint(layer, kind, w, h, rects)
    layer.set_offsets(x, y)
    layer.set_visible(visible)
    return layer


def build(tag, base, precision, width, height, layers):
    image = Gimp.Image.new(width, height,
                           Gimp.ImageBaseType.GRAY if base == 'gray' else Gimp.ImageBaseType.RGB)
    for plan in layers:
        add_layer(image, None, plan)
    if base == 'indexed':
        # no dither, a palette made from the image's own colours (through
        # the PDB, as the binding asks for a palette object it does not use)
        status, _ = call('gimp-image-convert-indexed', image=image,
                         dither_type=Gimp.ConvertDitherType.NONE,
                         palette_type=Gimp.ConvertPaletteType.GENERATE, num_cols=256,
                         alpha_dither=False, remove_unused=False, palette='')
        assert status == Gimp.PDBStatusType.SUCCESS, status
    if precision:
        image.convert_precision(Gimp.Precision(precision))
    return image


Gimp.context_push()
Gimp.context_set_defaults()
report = Report('save_report.txt')
for tag, base, precision, width, height, layers, saves in \
        read_cases('gimp3_save_cases.scm')['save-cases']:
    image = build(tag, base, precision, width, height, layers)
    for procedure, mode, _, name in saves:
        status, message = export(procedure.replace('-save', '-export'), image, out(name),
                                 Gimp.RunMode(mode))
        assert status == Gimp.PDBStatusType.SUCCESS, (tag, name, status, message)
        report('saved', tag, name, 'images', image_count(), 'base', int(image.get_base_type()),
               'layers', len(image.get_layers()))
    image.delete()
report.close()
Gimp.context_pop()
