; Builds each image of save-cases in GIMP and saves it as listed.  A case is
; (tag base precision width height layers saves):
;   base       "rgb", "gray", or "indexed" (built as RGB, then converted)
;   precision  0, or the precision the 8-bit image is converted to
;   layers     bottom first: (kind w h x y visible rects children), kind one
;              of rgb rgba gray graya group; rects (x y w h r g b a) painted
;              in order; a group's children are layers of the same form
;   saves      (procedure run-mode drawable-index output-name)
; After each save the report says how many images GIMP holds (the working
; copy must be gone) and whether the image saved kept its base type and
; layer count.

(define (layer-type kind)
  (cond ((string=? kind "rgb") RGB-IMAGE)
        ((string=? kind "rgba") RGBA-IMAGE)
        ((string=? kind "gray") GRAY-IMAGE)
        (else GRAYA-IMAGE)))

(define (pixel kind r g b a)
  (cond ((string=? kind "rgb") (vector r g b))
        ((string=? kind "rgba") (vector r g b a))
        ((string=? kind "gray") (vector r))
        (else (vector r a))))

; Small or partly transparent rectangles pixel by pixel, others through a
; selection (the layer still lies at 0, 0 while it is painted).
(define (paint img layer kind rect)
  (let ((x (list-ref rect 0)) (y (list-ref rect 1)) (w (list-ref rect 2)) (h (list-ref rect 3))
        (r (list-ref rect 4)) (g (list-ref rect 5)) (b (list-ref rect 6)) (a (list-ref rect 7)))
    (if (or (<= (* w h) 16) (and (> a 0) (< a 255)))
        (let ((p (pixel kind r g b a)))
          (do ((yy y (+ yy 1))) ((= yy (+ y h)))
            (do ((xx x (+ xx 1))) ((= xx (+ x w)))
              (gimp-drawable-set-pixel layer xx yy (vector-length p) p))))
        (begin
          (gimp-image-select-rectangle img CHANNEL-OP-REPLACE x y w h)
          (if (= a 0)
              (gimp-drawable-edit-clear layer)
              (begin
                (gimp-context-set-foreground
                  (if (string=? (substring kind 0 1) "g") (list r r r) (list r g b)))
                (gimp-drawable-edit-fill layer FILL-FOREGROUND)))
          (gimp-selection-none img)))))

; Adds the layer plan on top of parent's stack (0: the image) and returns its ID.
(define (add-layer img parent plan)
  (let ((kind (list-ref plan 0)))
    (if (string=? kind "group")
        (let ((group (car (gimp-layer-group-new img))))
          (gimp-image-insert-layer img group parent 0)
          (for-each (lambda (child) (add-layer img group child)) (list-ref plan 7))
          group)
        (let ((layer (car (gimp-layer-new img (list-ref plan 1) (list-ref plan 2)
                                          (layer-type kind) kind 100 LAYER-MODE-NORMAL))))
          (gimp-image-insert-layer img layer parent 0)
          (for-each (lambda (rect) (paint img layer kind rect)) (list-ref plan 6))
          (gimp-layer-set-offsets layer (list-ref plan 3) (list-ref plan 4))
          (gimp-item-set-visible layer (list-ref plan 5))
          layer))))

(define (build c)
  (let* ((base (list-ref c 1))
         (img (car (gimp-image-new (list-ref c 3) (list-ref c 4)
                                   (if (string=? base "gray") GRAY RGB))))
         (ids (map (lambda (plan) (add-layer img 0 plan)) (list-ref c 5))))
    (if (string=? base "indexed")
        ; no dither, a palette made from the image's own colours
        (gimp-image-convert-indexed img 0 0 256 FALSE FALSE ""))
    (if (> (list-ref c 2) 0)
        (gimp-image-convert-precision img (list-ref c 2)))
    (cons img ids)))

(gimp-context-push)
(gimp-context-set-defaults)
(report-open "save_report.txt")
(for-each
  (lambda (c)
    (let* ((built (build c))
           (img (car built))
           (ids (cdr built)))
      (for-each
        (lambda (s)
          (let ((file (out (list-ref s 3)))
                (mode (list-ref s 1)))
            ; "type555" differs between the saves; the bytes must not.
            ((car s) mode img (list-ref ids (list-ref s 2)) file file (* 21 mode))
            (report "saved" (car c) (list-ref s 3) "images" (image-count)
                    "base" (car (gimp-image-base-type img))
                    "layers" (length (image-layers img)))))
        (list-ref c 6))
      (gimp-image-delete img)))
  save-cases)
(report-close)
(gimp-context-pop)
