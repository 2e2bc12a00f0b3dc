; Under a memory limit for the plug-ins alone: a frame far larger as RGBA
; than the plug-in may hold opens, the largest frame there is gives its
; preview, and an export whose frame cannot be held is refused.
(define (pixel-text layer x y)
  (apply string-append
         (map (lambda (v) (string-append " " (number->string v)))
              (vector->list (cadr (gimp-drawable-get-pixel layer x y))))))

(report-open "memory_report.txt")
(let* ((file (fixture "large.c16"))
       (img (car (file-c16-load RUN-NONINTERACTIVE file file)))
       (layer (car (image-layers img))))
  (report "opened" (car (gimp-drawable-width layer)) (car (gimp-drawable-height layer))
          (let ((t (string-append (pixel-text layer 0 0) (pixel-text layer 1 0))))
            (substring t 1 (string-length t))))
  (gimp-image-delete img))

(let* ((thumb (file-c16-thumb (fixture "largest.c16") 128))
       (img (car thumb)))
  (report "preview" (car (gimp-image-width img)) (car (gimp-image-height img))
          "full" (cadr thumb) (caddr thumb))
  (gimp-image-delete img))

(let* ((img (car (gimp-image-new 65535 65535 RGB)))
       (layer (car (gimp-layer-new img 65535 65535 RGBA-IMAGE "big" 100 LAYER-MODE-NORMAL)))
       (file (out "big.c16")))
  (gimp-image-insert-layer img layer 0 0)
  (gimp-message "case big")
  (report (if (catch #f (file-c16-save RUN-NONINTERACTIVE img layer file file 0))
              "saved" "refused")
          "big")
  (gimp-message "case end")
  (gimp-image-delete img))
(report "images" (image-count))
(report-close)
