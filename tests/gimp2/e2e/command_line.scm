; The images GIMP opened from its command line, oldest first: file name and
; layer names from the top down; then they are closed.
(report-open "command_line.txt")
(for-each
  (lambda (img)
    (apply report "opened" (car (gimp-image-get-filename img))
           (map (lambda (l) (car (gimp-item-get-name l))) (image-layers img)))
    (gimp-image-delete img))
  (reverse (vector->list (cadr (gimp-image-list)))))
(report-close)
