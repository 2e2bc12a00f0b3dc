; Opens each damaged file; each must be refused, and a good file opened right
; after it.  The messages before each refusal are checked in GIMP's log,
; between the "case" markers.
(report-open "damaged_report.txt")
(for-each
  (lambda (c)
    (let ((file (fixture (list-ref c 2)))
          (good (fixture "example.c16")))
      (gimp-message (string-append "case " (car c)))
      (report (if (catch #f ((cadr c) RUN-NONINTERACTIVE file file)) "loaded" "refused")
              (car c))
      (let ((img (car (file-c16-load RUN-NONINTERACTIVE good good))))
        (report "then" (car c) (length (image-layers img)))
        (gimp-image-delete img))))
  damaged-cases)
(gimp-message "case end")
(report "images left" (image-count))
(report-close)
