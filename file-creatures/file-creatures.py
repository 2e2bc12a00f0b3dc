#!/usr/bin/env python3
# The Creatures sprite formats in GIMP 3 on every system: C16 and S16 sprites
# (one layer per frame) and BLK backgrounds (one layer), opened, exported and
# previewed.  The same file on Linux, Windows and macOS: every rule of the
# formats is in the library beside it (libcreatures-sprites.so.1,
# creatures-sprites.dll, libcreatures-sprites.1.dylib), loaded through
# ctypes.  This file is only GIMP's side: procedures, dialogs, and pixels
# between GEGL buffers and the library, a band of rows at a time.
#
# It registers the procedures the plug-ins written in C register
# (file-c16-load, file-c16-export, file-c16-load-thumb, the same for s16 and
# blk): never install both into one GIMP.
import ctypes
import os
import sys
import traceback

import gi
gi.require_version('Gimp', '3.0')
gi.require_version('Gegl', '0.4')
from gi.repository import Gegl, Gimp, GLib, GObject  # noqa: E402

# The library's interface this file is written for: its major version, and
# the least minor version that has every function used here.
INTERFACE_MAJOR, INTERFACE_MINOR = 1, 0

# The formats this plug-in serves, by the middle of their procedures' names;
# the library says everything else about them.
FORMATS = ('c16', 's16', 'blk')

AUTHOR = 'Creatures sprite plug-in developers'
DATE = '2001'

CS_OK = 0
CS_SAVE_REPLACE = 0
CS_TILE = 128

# GEGL's tile cache in a plug-in holds what a load writes until it is full,
# and libgimp makes it as large as GIMP's own: a band at a time would still
# gather the whole layer here.  Tiles past this go to GIMP as they are
# pushed out.
PLUG_IN_TILE_CACHE = 64 << 20


class Failure(Exception):
    """A reason for GIMP's error message, a sentence."""


# ---- the library -------------------------------------------------------

class KindInfo(ctypes.Structure):
    _fields_ = [('label', ctypes.c_char_p), ('extension', ctypes.c_char_p),
                ('description', ctypes.c_char_p), ('mime_type', ctypes.c_char_p),
                ('gimp_magics', ctypes.c_char_p), ('frames', ctypes.c_int)]


class FrameOptions(ctypes.Structure):
    _fields_ = [('black_visible', ctypes.c_int), ('alpha_threshold', ctypes.c_uint)]


class Preview(ctypes.Structure):
    _fields_ = [('width', ctypes.c_uint32), ('height', ctypes.c_uint32),
                ('channels', ctypes.c_uint), ('stride', ctypes.c_size_t),
                ('pixels', ctypes.c_void_p), ('layer_name', ctypes.c_char_p),
                ('full_width', ctypes.c_uint32), ('full_height', ctypes.c_uint32),
                ('layers', ctypes.c_uint32)]


P = ctypes.POINTER
u32, size, vp, cp, i32 = ctypes.c_uint32, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int
# name: argument types; every one of these returns a status.
PROTOTYPES = {
    'cs_kind_get_info': (i32, P(KindInfo)),
    'cs_sprite_open': (cp, i32, P(vp)),
    'cs_sprite_get_count': (vp, P(u32)),
    'cs_sprite_get_frame_size': (vp, u32, P(u32), P(u32)),
    'cs_sprite_get_size': (vp, P(u32), P(u32)),
    'cs_sprite_get_layer_name': (vp, u32, P(vp)),
    'cs_layer_of_frame': (u32, u32, P(u32)),
    'cs_band_rows': (u32, u32, ctypes.c_uint, P(u32)),
    'cs_sprite_get_frame_rows': (vp, u32, u32, u32, P(vp), P(size)),
    'cs_sprite_get_background_rows': (vp, u32, P(vp), P(size)),
    'cs_preview_new': (cp, i32, u32, P(P(Preview))),
    'cs_frames_new': (i32, P(FrameOptions), cp, P(vp)),
    'cs_frames_fit': (ctypes.c_uint64, cp),
    'cs_frame_fits': (ctypes.c_uint64, ctypes.c_uint64, cp),
    'cs_frames_begin': (vp, u32, u32),
    'cs_frames_add_rows': (vp, cp, u32, size, ctypes.c_uint),
    'cs_frames_save': (vp, cp, i32),
    'cs_background_fits': (ctypes.c_uint64, ctypes.c_uint64, cp),
    'cs_background_new': (u32, u32, cp, P(vp)),
    'cs_background_add_rows': (vp, cp, u32, size, ctypes.c_uint),
    'cs_background_save': (vp, cp, i32),
    'cs_padding_note': (u32, u32, P(vp)),
    'cs_progress_text': (cp, cp, P(vp)),
    'cs_catch_signals': (),
}
# The rest: name: (result type, argument types).
OTHERS = {
    'cs_version': (ctypes.c_uint, ()),
    'cs_reason': (ctypes.c_char_p, ()),
    'cs_free': (None, (vp,)),
    'cs_sprite_free': (None, (vp,)),
    'cs_preview_free': (None, (P(Preview),)),
    'cs_frames_free': (None, (vp,)),
    'cs_background_free': (None, (vp,)),
}


def library_file_name():
    if sys.platform == 'win32':
        return 'creatures-sprites.dll'
    if sys.platform == 'darwin':
        return 'libcreatures-sprites.%d.dylib' % INTERFACE_MAJOR
    return 'libcreatures-sprites.so.%d' % INTERFACE_MAJOR


def load_library():
    """The library beside this file, checked; Failure says what is wrong."""
    folder = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(folder, library_file_name())
    again = ('Put the whole file-creatures folder, this file and its library, in place '
             'again from one package.')
    if not os.path.exists(path):
        raise Failure('The plug-in file-creatures cannot work: its library %s is missing '
                      'from %s. %s' % (library_file_name(), folder, again))
    try:
        lib = ctypes.CDLL(path)
        version = lib.cs_version
    except (OSError, AttributeError) as e:
        raise Failure('The plug-in file-creatures cannot work: its library %s could not be '
                      'loaded (%s). %s' % (path, e, again))
    version.restype, version.argtypes = ctypes.c_uint, []
    v = version()
    if v // 10000 != INTERFACE_MAJOR or v % 10000 // 100 < INTERFACE_MINOR:
        raise Failure('The plug-in file-creatures cannot work: its library %s is version '
                      '%d.%d.%d, and this file-creatures.py needs version %d.%d or a later '
                      '%d.x. %s' % (path, v // 10000, v % 10000 // 100, v % 100,
                                    INTERFACE_MAJOR, INTERFACE_MINOR, INTERFACE_MAJOR, again))
    try:
        for name, args in PROTOTYPES.items():
            f = getattr(lib, name)
            f.restype, f.argtypes = ctypes.c_int, list(args)
        for name, (result, args) in OTHERS.items():
            f = getattr(lib, name)
            f.restype, f.argtypes = result, list(args)
    except AttributeError as e:
        raise Failure('The plug-in file-creatures cannot work: its library %s lacks a '
                      'function (%s). %s' % (path, e, again))
    return lib


class Library:
    """The library's calls as Python: a failed call raises Failure with the
    library's reason; texts come back as str."""

    def __init__(self, lib):
        self.lib = lib

    def __getattr__(self, name):
        f = getattr(self.lib, 'cs_' + name)

        def call(*args):
            if f(*args) != CS_OK:
                raise Failure(self.lib.cs_reason().decode('utf-8', 'replace'))
        return call

    def text(self, name, *args):
        """A text the library allocates, or None."""
        out = ctypes.c_void_p()
        getattr(self, name)(*args, ctypes.byref(out))
        if not out.value:
            return None
        try:
            return ctypes.string_at(out.value).decode('utf-8', 'replace')
        finally:
            self.lib.cs_free(out)

    def number(self, name, *args):
        out = ctypes.c_uint32()
        getattr(self, name)(*args, ctypes.byref(out))
        return out.value

    def pair(self, name, *args):
        a, b = ctypes.c_uint32(), ctypes.c_uint32()
        getattr(self, name)(*args, ctypes.byref(a), ctypes.byref(b))
        return a.value, b.value

    def handle(self, name, *args):
        out = ctypes.c_void_p()
        getattr(self, name)(*args, ctypes.byref(out))
        return out

    def rows(self, name, *args):
        """(pixels, stride) of rows the library holds."""
        pixels, stride = ctypes.c_void_p(), ctypes.c_size_t()
        getattr(self, name)(*args, ctypes.byref(pixels), ctypes.byref(stride))
        return pixels.value, stride.value

    def kinds(self):
        """{extension: (kind number, KindInfo)} of every kind the library has."""
        found, info, kind = {}, KindInfo(), 1
        while self.lib.cs_kind_get_info(kind, ctypes.byref(info)) == CS_OK:
            found[info.extension.decode()] = (kind, KindInfo.from_buffer_copy(info))
            kind += 1
        return found


def text_arg(s):
    return s.encode('utf-8')


def path_arg(path):
    # The library takes UTF-8 names on every system; on Linux a name's own
    # bytes, whatever their encoding.
    return os.fsencode(path)


# ---- GIMP's side -------------------------------------------------------

def begin_call():
    Gegl.init(None)
    config = Gegl.config()
    if config.get_property('tile-cache-size') > PLUG_IN_TILE_CACHE:
        config.set_property('tile-cache-size', PLUG_IN_TILE_CACHE)


def failure(procedure, reason):
    error = GLib.Error.new_literal(Gimp.PlugIn.error_quark(), reason, 0)
    return procedure.new_return_values(Gimp.PDBStatusType.EXECUTION_ERROR, error)


def values_of(status, *typed):
    """A reply of status and the (type, value) pairs after it."""
    return Gimp.ValueArray.new_from_values(
        [GObject.Value(Gimp.PDBStatusType, status)] +
        [GObject.Value(t, v) for t, v in typed])


def answer(procedure, work):
    """What a procedure replies: work's values, or its reason.  Nothing but
    a reply leaves a procedure: a fault of this file's own is told in its
    message and, with its traceback, on GIMP's standard error."""
    try:
        return work()
    except Failure as f:
        return failure(procedure, str(f))
    except MemoryError:
        return failure(procedure, 'Not enough memory')
    except Exception as e:
        traceback.print_exc()
        return failure(procedure, 'The plug-in file-creatures failed: %s' % e)


def local_path(file):
    # GIMP hands a plug-in that does not take remote files a local copy; the
    # reason is for a caller that sends a file of its own.
    path = file.get_path()
    if path is None:
        raise Failure("'%s' is not a local file" % file.get_uri())
    return path


def progress_init(lib, verb, path):
    Gimp.progress_init(lib.text('progress_text', text_arg(verb), path_arg(path)))


def new_image(width, height):
    image = Gimp.Image.new(width, height, Gimp.ImageBaseType.RGB)
    if image is None:
        raise Failure('GIMP could not make an image of %u x %u pixels' % (width, height))
    return image


def add_layer(image, name, width, height, image_type):
    layer = Gimp.Layer.new(image, name, width, height, image_type, 100.0,
                           image.get_default_new_layer_mode())
    # Position 0 at the top level: each new layer goes above the ones before.
    if layer is None or not image.insert_layer(layer, None, 0):
        raise Failure("GIMP could not add the layer '%s' of %u x %u pixels"
                      % (name, width, height))
    return layer


def rect(x, y, w, h):
    return Gegl.Rectangle.new(x, y, w, h)


def load(lib, path, kind, keep, fill):
    """The image of the file at path: opened, an image of its size made, and
    fill(lib, sprite, image, width, height) putting its layers in; the image
    goes again when that fails.  The sprite goes into keep."""
    sprite = lib.handle('sprite_open', path_arg(path), kind)
    keep.append(sprite)
    width, height = lib.pair('sprite_get_size', sprite)
    image = new_image(width, height)
    try:
        progress_init(lib, 'Loading', path)
        fill(lib, sprite, image, width, height)
    except BaseException:
        image.delete()
        raise
    return image


def fill_frames(lib, sprite, image, width, height):
    count = lib.number('sprite_get_count', sprite)
    for i in range(count):
        w, h = lib.pair('sprite_get_frame_size', sprite, i)
        layer = add_layer(image, lib.text('sprite_get_layer_name', sprite, i), w, h,
                          Gimp.ImageType.RGBA_IMAGE)
        band = lib.number('band_rows', w, h, 4)
        buffer = layer.get_buffer()
        for first in range(0, h, band):
            n = min(band, h - first)
            pixels, stride = lib.rows('sprite_get_frame_rows', sprite, i, first, n)
            buffer.set(rect(0, first, w, n), "R'G'B'A u8", ctypes.string_at(pixels, stride * n))
        del buffer
        Gimp.progress_update((i + 1.0) / count)


def fill_background(lib, sprite, image, width, height):
    layer = add_layer(image, lib.text('sprite_get_layer_name', sprite, 0), width, height,
                      Gimp.ImageType.RGB_IMAGE)
    buffer = layer.get_buffer()
    bands = height // CS_TILE
    for band in range(bands):
        # The library makes the next band while GEGL takes this one.
        pixels, stride = lib.rows('sprite_get_background_rows', sprite, band)
        buffer.set(rect(0, band * CS_TILE, width, CS_TILE), "R'G'B' u8",
                   ctypes.string_at(pixels, stride * CS_TILE))
        Gimp.progress_update((band + 1.0) / bands)
    del buffer


def top_layers(image):
    """The top-level layers, a group counting as one, top first."""
    return image.get_layers()


def frames_fit(lib, image):
    layers = top_layers(image)
    lib.frames_fit(len(layers), b'layer')
    for layer in layers:
        lib.frame_fits(layer.get_width(), layer.get_height(), b'layer')


def frames_save(lib, image, path, kind, config):
    options = FrameOptions(1 if config.get_property('black-visible') else 0,
                           config.get_property('alpha-threshold'))
    layers = top_layers(image)
    count = len(layers)
    lib.frames_fit(count, b'layer')
    progress_init(lib, 'Saving', path)
    frames = lib.handle('frames_new', kind, ctypes.byref(options), b'layer')
    try:
        for i in range(count):
            # The layer's pixels as they show (a group's composite), a band
            # at a time, through the savers' rule into the frame's words.
            layer = layers[lib.number('layer_of_frame', count, i)]
            w, h = layer.get_width(), layer.get_height()
            lib.frames_begin(frames, w, h)
            band = lib.number('band_rows', w, h, 4)
            buffer = layer.get_buffer()
            for first in range(0, h, band):
                n = min(band, h - first)
                data = buffer.get(rect(0, first, w, n), 1.0, "R'G'B'A u8",
                                  Gegl.AbyssPolicy.NONE)
                lib.frames_add_rows(frames, data, n, w * 4, 4)
            del buffer
            Gimp.progress_update((i + 1.0) / count)
        lib.frames_save(frames, path_arg(path), CS_SAVE_REPLACE)
    finally:
        lib.lib.cs_frames_free(frames)


def background_fits(lib, image):
    lib.background_fits(image.get_width(), image.get_height(), b'picture')


def background_tell(lib, image):
    note = lib.text('padding_note', image.get_width(), image.get_height())
    if note:
        Gimp.message(note)


def background_save(lib, image, path, kind, config):
    layers = image.get_layers()
    if len(layers) != 1:
        raise Failure('The export gave no single picture to save')
    drawable = layers[0]
    width, height = drawable.get_width(), drawable.get_height()
    cut = lib.handle('background_new', width, height, b'picture')
    try:
        progress_init(lib, 'Saving', path)
        buffer = drawable.get_buffer()
        for top in range(0, height, CS_TILE):
            n = min(CS_TILE, height - top)
            data = buffer.get(rect(0, top, width, n), 1.0, "R'G'B' u8", Gegl.AbyssPolicy.NONE)
            lib.background_add_rows(cut, data, n, width * 3, 3)
            Gimp.progress_update(float(top + n) / height)
        del buffer
        lib.background_save(cut, path_arg(path), CS_SAVE_REPLACE)
    finally:
        lib.lib.cs_background_free(cut)


class Format:
    """What the procedures of one kind do: the C plug-ins' table of it."""

    def __init__(self, extension, kind, info):
        self.extension = extension
        self.kind = kind
        self.frames = info is None or info.frames != 0
        if info is not None:
            self.description = info.description.decode()
            self.mime_type = info.mime_type.decode()
            self.magics = info.gimp_magics.decode()
        else:
            # Registered without the library, so that a file of the kind
            # still reaches the plug-in, whose message then says what is
            # wrong; the label shows it in GIMP's lists.
            self.description = '%s (file-creatures: its library is missing)' % extension.upper()
            self.mime_type = self.magics = None
        self.load_name = 'file-%s-load' % extension
        self.export_name = 'file-%s-export' % extension
        self.thumb_name = 'file-%s-load-thumb' % extension
        if self.frames:
            self.load_blurb = 'Loads files in %s image format: one layer per frame' % extension
            self.export_blurb = 'Saves files in %s image format: one frame per layer' % extension
            self.capabilities = (Gimp.ExportCapabilities.CAN_HANDLE_RGB |
                                 Gimp.ExportCapabilities.CAN_HANDLE_ALPHA |
                                 Gimp.ExportCapabilities.CAN_HANDLE_LAYERS)
            self.fill, self.fits, self.tell, self.save = (fill_frames, frames_fit, None,
                                                          frames_save)
        else:
            # RGB only: the export options merge the visible layers over the
            # canvas and flatten them onto the background colour, which is
            # what a background is.  The export has no arguments of its own.
            self.load_blurb = ('Loads files in %s image format: one layer of the whole '
                               'background' % extension)
            self.export_blurb = ('Saves files in %s image format: the image flattened, cut '
                                 'into tiles' % extension)
            self.capabilities = Gimp.ExportCapabilities.CAN_HANDLE_RGB
            self.fill, self.fits, self.tell, self.save = (fill_background, background_fits,
                                                          background_tell, background_save)


def formats(querying):
    """Each format's table, from the library's kinds where it loads.  When
    GIMP queries the plug-in, what is wrong with the library goes to GIMP's
    standard error too; a procedure's call says it in its message."""
    try:
        kinds = Library(load_library()).kinds()
    except Failure as f:
        if querying:
            print('file-creatures: %s' % f, file=sys.stderr)
        kinds = {}
    table = {}
    for extension in FORMATS:
        kind, info = kinds.get(extension, (0, None))
        table[extension] = Format(extension, kind, info)
    return table


class CreaturesSprites(Gimp.PlugIn):
    def __init__(self):
        super().__init__()
        self.table = None
        self.querying = False
        # Sprites a load opened, released when the plug-in quits, after GIMP
        # has its reply.
        self.opened = []
        self.lib = None

    def library(self):
        if self.lib is None:
            self.lib = Library(load_library())
        return self.lib

    def format_of(self, name):
        if self.table is None:
            self.table = formats(self.querying)
        for f in self.table.values():
            if name in (f.load_name, f.export_name, f.thumb_name):
                return f
        return None

    # -- GimpPlugIn --

    def do_set_i18n(self, name):
        # Without translations: GIMP would otherwise look for a catalogue and
        # warn that there is none.
        return False, None, None

    def do_query_procedures(self):
        self.querying = True
        names = []
        for extension in FORMATS:
            # The thumbnail procedure comes first: the load procedure names it.
            names += ['file-%s-load-thumb' % extension, 'file-%s-load' % extension,
                      'file-%s-export' % extension]
        return names

    def do_create_procedure(self, name):
        f = self.format_of(name)
        if f is None:
            return None
        if name == f.thumb_name:
            procedure = Gimp.ThumbnailProcedure.new(self, name, Gimp.PDBProcType.PLUGIN,
                                                    self.run_thumbnail, f)
            procedure.set_documentation('Loads a preview of the file for the Open dialog',
                                        'Makes a small image of the file without loading '
                                        'all of it', name)
        elif name == f.load_name:
            procedure = Gimp.LoadProcedure.new(self, name, Gimp.PDBProcType.PLUGIN,
                                               self.run_load, f)
            procedure.set_menu_label(f.description)
            procedure.set_documentation(f.load_blurb, f.load_blurb, name)
            procedure.set_extensions(f.extension)
            if f.mime_type:
                procedure.set_mime_types(f.mime_type)
                procedure.set_magics(f.magics)
            procedure.set_thumbnail_loader(f.thumb_name)
        else:
            procedure = Gimp.ExportProcedure.new(self, name, Gimp.PDBProcType.PLUGIN, False,
                                                 self.run_export, f)
            procedure.set_image_types('*')
            procedure.set_menu_label(f.description)
            procedure.set_documentation(f.export_blurb, f.export_blurb, name)
            procedure.set_format_name(f.description)
            procedure.set_extensions(f.extension)
            if f.mime_type:
                procedure.set_mime_types(f.mime_type)
            procedure.set_capabilities(f.capabilities, None, None)
            if f.frames:
                procedure.add_boolean_argument(
                    'black-visible', '_Black stays visible',
                    'Store colours too dark for 5-6-5 words as the darkest visible colour, '
                    'not as transparent', False, GObject.ParamFlags.READWRITE)
                procedure.add_int_argument(
                    'alpha-threshold', '_Alpha threshold',
                    'Pixels with less alpha than this are transparent', 1, 255, 1,
                    GObject.ParamFlags.READWRITE)
        procedure.set_attribution(AUTHOR, AUTHOR, DATE)
        return procedure

    def do_quit(self):
        if self.lib is not None:
            for sprite in self.opened:
                self.lib.lib.cs_sprite_free(sprite)
        self.opened = []

    # -- the procedures --

    def run_load(self, procedure, run_mode, file, metadata, flags, config, f):
        begin_call()

        def work():
            lib = self.library()
            image = load(lib, local_path(file), f.kind, self.opened, f.fill)
            return values_of(Gimp.PDBStatusType.SUCCESS, (Gimp.Image, image))
        # The formats hold no metadata and no colour profile to look for.
        return answer(procedure, work), Gimp.MetadataLoadFlags.NONE

    def run_export(self, procedure, run_mode, image, file, options, metadata, config, f):
        begin_call()

        def work():
            lib = self.library()
            # After libgimp's own handlers, which then run once the file is
            # undone.
            lib.catch_signals()
            # Asked only where a person can answer: an interactive run with
            # GIMP showing its interface, where the export comes from one of
            # its displays (gimp-console has none, and the toolkit could not
            # start there).
            interactive = (run_mode == Gimp.RunMode.INTERACTIVE and
                           Gimp.default_display() is not None)
            if f.frames and interactive and not ask_options(procedure, config, image):
                return procedure.new_return_values(Gimp.PDBStatusType.CANCEL, None)
            if f.tell is not None and interactive:
                f.tell(lib, image)
            path = local_path(file)
            f.fits(lib, image)
            # The user's image is only read: the export options give either
            # it or a converted copy, and the copy goes once written.
            how, work_image = options.get_image(image)
            try:
                f.save(lib, work_image, path, f.kind, config)
            finally:
                if how == Gimp.ExportReturn.EXPORT and work_image != image:
                    work_image.delete()
            return procedure.new_return_values(Gimp.PDBStatusType.SUCCESS, None)
        return answer(procedure, work)

    def run_thumbnail(self, procedure, file, size, config, f):
        begin_call()

        def work():
            lib = self.library()
            out = P(Preview)()
            lib.preview_new(path_arg(local_path(file)), f.kind, size if size > 0 else 1,
                            ctypes.byref(out))
            try:
                p = out.contents
                image = new_image(p.width, p.height)
                alpha = p.channels == 4
                try:
                    layer = add_layer(image, p.layer_name.decode('utf-8'), p.width, p.height,
                                      Gimp.ImageType.RGBA_IMAGE if alpha
                                      else Gimp.ImageType.RGB_IMAGE)
                    layer.get_buffer().set(rect(0, 0, p.width, p.height),
                                           "R'G'B'A u8" if alpha else "R'G'B' u8",
                                           ctypes.string_at(p.pixels, p.stride * p.height))
                except BaseException:
                    image.delete()
                    raise
                return values_of(Gimp.PDBStatusType.SUCCESS, (Gimp.Image, image),
                                 (GObject.TYPE_INT, p.full_width),
                                 (GObject.TYPE_INT, p.full_height),
                                 (Gimp.ImageType, Gimp.ImageType.RGBA_IMAGE if alpha
                                  else Gimp.ImageType.RGB_IMAGE),
                                 (GObject.TYPE_INT, p.layers))
            finally:
                lib.lib.cs_preview_free(out)
        return answer(procedure, work)


def ask_options(procedure, config, image):
    """The export's own options in GIMP's dialog; False when cancelled."""
    gi.require_version('GimpUi', '3.0')
    from gi.repository import GimpUi
    GimpUi.init('file-creatures')
    dialog = GimpUi.ExportProcedureDialog.new(procedure, config, image)
    dialog.fill(None)
    answered = dialog.run()
    dialog.destroy()
    return answered


Gimp.main(CreaturesSprites.__gtype__, sys.argv)
