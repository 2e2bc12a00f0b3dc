# Opens each damaged file of the damaged cases; each must be refused, and a
# good file open right after it.  The report gives each refusal's status and
# message.  Then a damaged file through gimp-file-load, GIMP's choice by file
# name, which must fail with the same reason (GIMP's log shows it).
from g3lib import Gimp, Report, call, case, fixture, gfile, image_count, load, read_cases

report = Report('damaged_report.txt')
for tag, procedure, name in read_cases('damaged_cases.scm')['damaged-cases']:
    status, values = call(procedure, run_mode=Gimp.RunMode.NONINTERACTIVE,
                          file=gfile(fixture(name)))
    report('refused', tag, status.value_nick)
    report(values[0] if values else '-')
    image = load('file-c16-load', fixture('example.c16'))
    report('then', tag, len(image.get_layers()))
    image.delete()
case('by-name')
image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, gfile(fixture('cut.c16')))
report('by name:', 'refused' if image is None else 'loaded')
case('end')
report('images left', image_count())
report.close()
