; The driver plug-in calls the procedures with wrong argument counts, which
; Script-Fu itself would refuse to send.
(let* ((file (fixture "walk.left.c16"))
       (img (car (file-c16-load RUN-NONINTERACTIVE file file))))
  (plug-in-sprites-e2e-driver RUN-NONINTERACTIVE img (car (image-layers img)) e2e-out
                              (fixture "example.c16"))
  (gimp-image-delete img))
