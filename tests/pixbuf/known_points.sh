# Sourced by desktop.sh and viewer.sh: pixels of the bundled examples'
# pictures known from how examples/make_examples draws them (colours cut to
# 5-6-5), in the picture the loader gives: X,Y=R,G,B, or X,Y=none where the
# picture is transparent.
#
# ball.c16: frames of 24x24, 26x22, 30x16 and 22x28 in a sheet of 2 x 2
#   cells of 30 x 28; each ball's lit centre is (178, 102, 54); the cell
#   around the first frame is transparent past its 24 columns.
# button.s16: two frames of 48 x 20 stacked (1 x 2 cells); edges
#   (30, 30, 90), the face half way down (68, 119, 195), corners transparent.
# room.blk: the sun around (300, 60) is (255, 230, 120), the sky's top row
#   (90, 150, 250).
known_points() {
  case $1 in
    ball.c16) echo 12,12=176,100,48 41,42=176,100,48 27,5=none 0,0=none ;;
    button.s16) echo 5,0=24,28,88 5,20=24,28,88 24,10=64,116,192 24,30=64,116,192 0,0=none 0,20=none ;;
    room.blk) echo 300,60=248,228,120 302,58=248,228,120 0,0=88,148,248 ;;
    *) echo "known_points: no points for $1" >&2; return 1 ;;
  esac
}
