# analyse_recording.awk: reads sox's text samples ("sox FILE.wav -t dat -": time, left, right) of a
# 44.1 kHz stereo recording and prints four figures: the length in seconds of the longest stretch
# of tone without a gap (10 ms blocks above RMS 0.01), then over that stretch, less its first
# 0.2 s and last 0.05 s, the pitch in Hz from rising zero crossings of the left channel (median
# of 0.1 s windows) and the median 10 ms block RMS of the left and of the right channel (0 0 0
# when the stretch is too short).
BEGIN { rate = 44100; block = 441; n = 0 }
/^;/ { next }
{ l[n] = $2; r[n] = $3; n++ }
END {
  blocks = int(n / block)
  best = 0; bestStart = 0; run = 0
  for (b = 0; b < blocks; b++) {
    sl = 0; sr = 0
    for (i = b * block; i < (b + 1) * block; i++) { sl += l[i] * l[i]; sr += r[i] * r[i] }
    bl[b] = sqrt(sl / block); br[b] = sqrt(sr / block)
    if (bl[b] > 0.01 || br[b] > 0.01) { run++; if (run > best) { best = run; bestStart = b - run + 1 } }
    else run = 0
  }
  from = bestStart + 20; to = bestStart + best - 5
  if (to - from < 50) { printf "%.2f 0 0 0\n", best / 100; exit }
  # The pitch of each 0.1 s window from its rising zero crossings; the median of the windows, so
  # a glitch too short to break the stretch spoils one window only.
  w = 0
  for (start = from * block; start + 4410 <= to * block; start += 4410) {
    crossings = 0; first = -1; last = -1
    for (i = start + 1; i < start + 4410; i++)
      if (l[i - 1] < 0 && l[i] >= 0) { if (first < 0) first = i; else { crossings++; last = i } }
    pw[w++] = crossings > 0 ? crossings * rate / (last - first) : 0
  }
  pitch = median(pw, w)
  m = 0
  for (b = from; b < to; b++) { vl[m] = bl[b]; vr[m] = br[b]; m++ }
  printf "%.2f %.1f %.6f %.6f\n", best / 100, pitch, median(vl, m), median(vr, m)
}
function median(v, count,    i, j, t) {
  for (i = 1; i < count; i++) { t = v[i]; for (j = i - 1; j >= 0 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
  return v[int(count / 2)]
}
