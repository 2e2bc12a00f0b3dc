; Opens each example through GIMP's choice by file name (so the installed
; plug-ins answer), saves it back in its own format, and exports every layer
; as a PNG: <file>_<frame>.png for sprites, <file>.png for a background.
; The command defines examples-out before loading this file.
(define (stem name) (substring name 0 (- (string-length name) 4)))
(for-each
  (lambda (name)
    (let* ((source (string-append examples-out "source/" name))
           (saved (string-append examples-out "saved/" name))
           (img (car (gimp-file-load RUN-NONINTERACTIVE source source)))
           (layers (reverse (vector->list (cadr (gimp-image-get-layers img))))))
      (gimp-file-save RUN-NONINTERACTIVE img (car layers) saved saved)
      (for-each
        (lambda (layer)
          (let ((png (string-append examples-out "png/"
                                    (if (= (length layers) 1)
                                        (stem name)
                                        (car (gimp-item-get-name layer)))
                                    ".png")))
            (file-png-save-defaults RUN-NONINTERACTIVE img layer png png)))
        layers)
      (gimp-image-delete img)))
  (list "ball.c16" "button.s16" "room.blk"))
