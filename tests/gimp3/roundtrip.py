# Opens each fixture and exports it back in its own format, once through the
# format's own procedures and once through GIMP's choice by file name.
from g3lib import Gimp, export, fixture, gfile, load, out, read_cases

for tag, loader, saver, name, saved in read_cases('roundtrip_cases.scm')['roundtrip-cases']:
    exporter = saver.replace('-save', '-export')
    image = load(loader, fixture(name))
    status, message = export(exporter, image, out(saved))
    assert status == Gimp.PDBStatusType.SUCCESS, (tag, status, message)
    image.delete()
    image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, gfile(fixture(name)))
    assert Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, gfile(out('byname-' + saved)), None)
    image.delete()
