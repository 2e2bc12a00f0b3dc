; A failing open ends this batch command; GIMP must go on with the next one.
(gimp-message "case by-name")
(gimp-file-load RUN-NONINTERACTIVE (fixture "cut.c16") (fixture "cut.c16"))
(gimp-message "not reached")
