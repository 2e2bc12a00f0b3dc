; Opens each fixture and saves it back in its own format, once through the
; format's own procedures and once through GIMP's choice by file name.
(for-each
  (lambda (c)
    (let* ((file (fixture (list-ref c 3)))
           (saved (out (list-ref c 4)))
           (byname (out (string-append "byname-" (list-ref c 4))))
           (img (car ((cadr c) RUN-NONINTERACTIVE file file)))
           (layer (car (image-layers img))))
      ((caddr c) RUN-NONINTERACTIVE img layer saved saved 0)
      (gimp-image-delete img)
      (set! img (car (gimp-file-load RUN-NONINTERACTIVE file file)))
      (gimp-file-save RUN-NONINTERACTIVE img (car (image-layers img)) byname byname)
      (gimp-image-delete img)))
  roundtrip-cases)
