; Opens every fixture and reports what GIMP holds: image size and layer
; count, then each layer from the top down (name, size, offsets, type, mode,
; opacity, visibility), and
; whether the image kept the file name it was opened from.  Every frame is
; copied onto one transparent sheet, side by side from the left, frame 0 of
; the first file first; the sheet goes to out/load_sheet.raw (one export:
; each costs a plug-in start).
(define sheet (car (gimp-image-new sheet-width sheet-height RGB)))
(define sheet-x 0)
(define (add-to-sheet layer)
  (let ((copy (car (gimp-layer-new-from-drawable layer sheet))))
    (gimp-image-insert-layer sheet copy 0 0)
    (gimp-layer-set-offsets copy sheet-x 0)
    (set! sheet-x (+ sheet-x (car (gimp-drawable-width layer))))))

(report-open "load_report.txt")
(for-each
  (lambda (c)
    (let* ((tag (car c))
           (file (fixture (caddr c)))
           ; GIMP opens files from its command line interactively.
           (img (car ((cadr c) RUN-INTERACTIVE file file)))
           (layers (image-layers img)))
      (report "image" tag (car (gimp-image-width img)) (car (gimp-image-height img))
              (length layers))
      (for-each
        (lambda (l)
          (let ((offsets (gimp-drawable-offsets l)))
            (report "layer" tag (car (gimp-item-get-name l))
                    (car (gimp-drawable-width l)) (car (gimp-drawable-height l))
                    (car offsets) (cadr offsets) (car (gimp-drawable-type l))
                    "mode" (car (gimp-layer-get-mode l))
                    "opacity" (inexact->exact (round (car (gimp-layer-get-opacity l))))
                    "visible" (car (gimp-item-get-visible l)))))
        layers)
      (report "filename" tag
              (if (equal? (car (gimp-image-get-filename img)) file) "kept" "changed"))
      (for-each add-to-sheet (reverse layers))
      (gimp-image-delete img)))
  load-cases)
(report "images left" (- (image-count) 1))
(report-close)
(let ((all (car (gimp-image-merge-visible-layers sheet CLIP-TO-IMAGE)))
      (raw (out "load_sheet.raw")))
  (file-raw-save RUN-NONINTERACTIVE sheet all raw raw))
(gimp-image-delete sheet)
