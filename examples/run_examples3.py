# GIMP 3.0's side of run_examples.sh, run by Python-Fu: opens each example
# through GIMP's choice by file name (so the installed plug-ins answer),
# exports it back in its own format, and exports every layer as a PNG:
# <file>_<frame>.png for sprites, <file>.png for a background.  The command
# sets examples_out before it runs this file.
import gi
gi.require_version('Gimp', '3.0')
from gi.repository import Gimp, Gio  # noqa: E402

out = examples_out  # noqa: F821 (set by the batch command)
for name in ('ball.c16', 'button.s16', 'room.blk'):
    image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(out + 'source/' + name))
    if image is None:
        raise RuntimeError('GIMP could not open ' + name)
    if not Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image,
                          Gio.File.new_for_path(out + 'saved/' + name), None):
        raise RuntimeError('GIMP could not export ' + name)
    layers = image.get_layers()
    for layer in layers:
        png = name[:-4] if len(layers) == 1 else layer.get_name()
        # GIMP 3.0 exports images, not layers: each layer goes alone into one.
        alone = Gimp.Image.new(layer.get_width(), layer.get_height(), Gimp.ImageBaseType.RGB)
        copy = Gimp.Layer.new_from_drawable(layer, alone)
        alone.insert_layer(copy, None, 0)
        copy.set_offsets(0, 0)
        if not Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, alone,
                              Gio.File.new_for_path(out + 'png/' + png + '.png'), None):
            raise RuntimeError('GIMP could not export ' + png + '.png')
        alone.delete()
    image.delete()
