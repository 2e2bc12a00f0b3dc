# Shared by the GIMP 3.0 test scripts, which run inside GIMP through
# Python-Fu (python-fu-eval).  run() executes one script with OUT (this
# test's output folder) and DATA (the generated fixtures) set; the scripts
# write reports that the shell side compares with the expected files.
import os

import gi
gi.require_version('Gimp', '3.0')
gi.require_version('Gegl', '0.4')
from gi.repository import Gegl, Gimp, Gio, GLib  # noqa: E402,F401

OUT = ''
DATA = ''


def run(script, out, data):
    global OUT, DATA
    OUT, DATA = out, data
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), script)
    with open(path) as f:
        code = compile(f.read(), path, 'exec')
    exec(code, {'__name__': '__main__'})


def fixture(name):
    return DATA + 'fixtures/' + name


def out(name):
    return OUT + name


# ---- The case files make_fixtures writes as Script-Fu data ----------------

def _tokens(text):
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in '()':
            yield c
            i += 1
        elif c == '"':
            j, s = i + 1, []
            while text[j] != '"':
                if text[j] == '\\':
                    j += 1
                s.append(text[j])
                j += 1
            yield ('str', ''.join(s))
            i = j + 1
        elif c.isspace():
            i += 1
        elif c == ';':
            while i < n and text[i] != '\n':
                i += 1
        else:
            j = i
            while j < n and not text[j].isspace() and text[j] not in '()':
                j += 1
            yield ('atom', text[i:j])
            i = j


def _value(atom):
    if atom == 'TRUE':
        return True
    if atom == 'FALSE':
        return False
    try:
        return int(atom)
    except ValueError:
        return atom  # a procedure's name


def read_cases(name):
    """The (define name value) forms of cases/NAME as a dict; (list ...) is a
    Python list, strings and numbers are themselves, other atoms strings."""
    with open(DATA + 'cases/' + name) as f:
        tokens = list(_tokens(f.read()))
    pos = 0

    def form():
        nonlocal pos
        t = tokens[pos]
        pos += 1
        if t == '(':
            items = []
            while tokens[pos] != ')':
                items.append(form())
            pos += 1
            if items and items[0] == 'list':
                items = items[1:]
            return items
        return t[1] if t[0] == 'str' else _value(t[1])

    defined = {}
    while pos < len(tokens):
        f = form()
        defined[f[1]] = f[2]
    return defined


# ---- Reports --------------------------------------------------------------

class Report:
    def __init__(self, name):
        self.file = open(out(name), 'w')

    def __call__(self, *words):
        self.file.write(' '.join(str(w) for w in words) + '\n')
        self.file.flush()

    def close(self):
        self.file.close()


def case(tag):
    """A marker in GIMP's log: what GIMP prints after it belongs to case tag."""
    print('case ' + tag, flush=True)


# ---- Procedures and pixels ------------------------------------------------

def call(name, **args):
    """Runs a PDB procedure; returns (status, values after the status)."""
    procedure = Gimp.get_pdb().lookup_procedure(name)
    config = procedure.create_config()
    for key, value in args.items():
        config.set_property(key.replace('_', '-'), value)
    result = procedure.run(config)
    return result.index(0), [result.index(i) for i in range(1, result.length())]


def gfile(path):
    return Gio.File.new_for_path(path)


def load(procedure, path, mode=Gimp.RunMode.NONINTERACTIVE):
    status, values = call(procedure, run_mode=mode, file=gfile(path))
    if status != Gimp.PDBStatusType.SUCCESS:
        raise RuntimeError('%s %s: %s %s' % (procedure, path, status, values))
    return values[0]


def export(procedure, image, path, mode=Gimp.RunMode.NONINTERACTIVE, **options):
    """(status, message or None)."""
    status, values = call(procedure, run_mode=mode, image=image, file=gfile(path), **options)
    return status, (values[0] if values else None)


def pixels(drawable, fmt="R'G'B'A u8"):
    buffer = drawable.get_buffer()
    rect = Gegl.Rectangle.new(0, 0, drawable.get_width(), drawable.get_height())
    return buffer.get(rect, 1.0, fmt, Gegl.AbyssPolicy.NONE)


def set_pixels(drawable, data, fmt):
    buffer = drawable.get_buffer()
    rect = Gegl.Rectangle.new(0, 0, drawable.get_width(), drawable.get_height())
    buffer.set(rect, fmt, data)
    buffer.flush()
    drawable.update(0, 0, drawable.get_width(), drawable.get_height())


def one_layer_image(name, width, height, data=None, kind=Gimp.ImageType.RGBA_IMAGE,
                    fmt="R'G'B'A u8"):
    """(image, layer): a new RGB image of one layer, filled with data (bytes
    in fmt) when given."""
    image = Gimp.Image.new(width, height, Gimp.ImageBaseType.RGB)
    layer = Gimp.Layer.new(image, name, width, height, kind, 100, Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    if data is not None:
        set_pixels(layer, data, fmt)
    return image, layer


def image_count():
    return len(Gimp.get_images())
