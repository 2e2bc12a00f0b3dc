; Shared by every batch command of the end-to-end tests.  The command defines
; e2e-out (this test's output folder) and e2e-data (the generated fixtures)
; before it loads this file; each -b command is a Script-Fu process of its
; own, so each loads it again.

(define (e2e-text x)
  (cond ((number? x) (number->string x))
        ((string? x) x)
        (else "?")))

(define (fixture name) (string-append e2e-data "fixtures/" name))
(define (out name) (string-append e2e-out name))

; One report file per batch command: lines of words separated by spaces.
(define e2e-port #f)
(define (report-open name) (set! e2e-port (open-output-file (out name))))
(define (report-close) (close-output-port e2e-port))
(define (report . words)
  (let loop ((ws words) (first #t))
    (if (pair? ws)
        (begin
          (if (not first) (display " " e2e-port))
          (display (e2e-text (car ws)) e2e-port)
          (loop (cdr ws) #f))))
  (newline e2e-port))

; Layer IDs of an image from the top of the stack down, as a list.
(define (image-layers img)
  (vector->list (cadr (gimp-image-get-layers img))))

(define (image-count) (car (gimp-image-list)))
