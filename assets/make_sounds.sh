#!/usr/bin/env bash
# Makes the game's six sound files with sox, from nothing but its synthesizer:
#   trumblewick.ogg  the level music, a looping tune      stereo 44,100 Hz
#   rat.ogg          a looping squeak                     mono   48,000 Hz
#   gulp.ogg         a short gulp                         mono   22,050 Hz
#   win.ogg          a win jingle                         stereo 48,000 Hz
#   gameover.ogg     a sad jingle                         mono   44,100 Hz
#   theend.ogg       the end tune, looping                stereo 44,100 Hz
# The formats differ on purpose, so that the game itself plays mono and
# stereo sound and resamples from below and above the output rate.
# Needs Debian's sox and libsox-fmt-all. Writes beside this script.
set -euo pipefail
export SOX_OPTS=-R  # repeatable: the same files every time
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count=0
# note TRACK RATE SECONDS SYNTH-ARGS... [-- EFFECTS...]: appends one note (or,
# with the synth arguments "rest", a silence) to the track's list. The synth
# makes full-scale sound; it is turned down before the effects, which would
# clip it otherwise, and the finished mix is brought back up.
note() {
  local track=$1 rate=$2 len=$3
  shift 3
  count=$((count + 1))
  local file="$work/$track-$(printf %05d $count).wav"
  local synth=() effects=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do synth+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  effects=("$@")
  if [ "${synth[0]}" = rest ]; then
    sox -n -r "$rate" -c 1 -b 16 "$file" trim 0 "$len"
  else
    sox -R -n -r "$rate" -c 1 -b 16 "$file" synth "$len" "${synth[@]}" gain -12 "${effects[@]}"
  fi
  echo "$file" >>"$work/$track.list"
}
# Joins a track's notes into one file.
track() { xargs -a "$work/$1.list" sh -c 'sox "$@" "'"$work/$1.wav"'"' sox; }

# A plucked string, short-lived like a music box.
pluck() { note "$1" "$2" "$3" pluck "$4" -- fade 0.002 "$3" 0.03; }
# A soft, round bass note.
bass() { note "$1" "$2" "$3" triangle "$4" -- fade 0.01 "$3" 0.08; }

# Mixes mono tracks into stereo; each is "file left-gain right-gain".
mix_stereo() {
  local out=$1
  shift
  local inputs=()
  while [ $# -gt 0 ]; do
    sox "$1" "$1.pan.wav" remix "1v$2" "1v$3"
    inputs+=("$1.pan.wav")
    shift 3
  done
  sox -m "${inputs[@]}" "$out"
}

# A loop with reverb: rendered twice and the second pass kept, so the reverb
# of the loop's end is heard over its start, as it will be when it repeats.
seamless_loop() {
  local in=$1 out=$2 reverb=$3
  local len
  len=$(soxi -D "$in")
  sox "$in" "$in" "$work/twice.wav"
  sox "$work/twice.wav" "$out" gain -3 reverb "$reverb" trim "$len" "$len"
}

# ---- trumblewick.ogg: the level music, 120 beats a minute, C major ----
R=44100
E=0.25  # an eighth
# Lead melody, eight bars of eighths ("-" rests); chords C Am F G C Am F-G C.
lead="E5 G5 C6 G5 E5 G5 A5 G5  A5 C6 E6 C6 A5 G5 E5 -
      F5 A5 C6 A5 F5 A5 C6 D6  D6 B5 G5 B5 D6 - B5 G5
      E5 G5 C6 E6 D6 C6 G5 E5  A5 G5 E5 G5 A5 C6 A5 -
      F5 A5 C6 A5 G5 B5 D6 B5  C6 - G5 - E5 - C5 -"
for n in $lead; do
  if [ "$n" = - ]; then note lead $R $E rest; else pluck lead $R $E "$n"; fi
done
# Bass in quarters.
for n in C3 G2 C3 G2  A2 E2 A2 E2  F2 C3 F2 C3  G2 D3 G2 D3 \
         C3 G2 C3 G2  A2 E2 A2 E2  F2 C3 G2 D3  C3 G2 C3 -; do
  if [ "$n" = - ]; then note bass $R 0.5 rest; else bass bass $R 0.5 "$n"; fi
done
# Drums: a soft kick on beats one and three, a closed hat on every off-beat.
for bar in 1 2 3 4 5 6 7 8; do
  for eighth in 0 1 2 3 4 5 6 7; do
    case $eighth in
      0 | 4) note drums $R $E sine 120:45 -- fade 0 $E 0.2 ;;
      1 | 3 | 5 | 7) note drums $R $E whitenoise -- fade 0 0.05 0.045 pad 0 0.2 highpass 7000 gain -8 ;;
      *) note drums $R $E rest ;;
    esac
  done
done
for t in lead bass drums; do track $t; done
sox "$work/lead.wav" "$work/lead_soft.wav" lowpass 5000  # a warmer string
mv "$work/lead_soft.wav" "$work/lead.wav"
mix_stereo "$work/music.wav" "$work/lead.wav" 0.9 0.55 "$work/bass.wav" 0.6 0.9 "$work/drums.wav" 0.5 0.5
seamless_loop "$work/music.wav" "$work/music_rev.wav" 25
sox "$work/music_rev.wav" -C 3 trumblewick.ogg gain -n -2

# ---- rat.ogg: squeaks with pauses, looped while a rat runs ----
R=48000
squeak() { note rat $R "$1" sine "$2" -- fade 0.006 "$1" 0.03 tremolo 40 30; }
squeak 0.07 2300:3300
note rat $R 0.05 rest
squeak 0.09 2600:3600
note rat $R 0.35 rest
squeak 0.06 2800:3400
note rat $R 0.04 rest
squeak 0.06 2800:3400
note rat $R 0.04 rest
squeak 0.1 3400:2500
note rat $R 0.34 rest
track rat
sox "$work/rat.wav" -C 3 rat.ogg gain -n -8

# ---- gulp.ogg: a falling gulp and a little rising bloop ----
R=22050
note gulp $R 0.14 sine 420:110 -- fade 0.004 0.14 0.09
note gulp $R 0.02 rest
note gulp $R 0.1 sine 240:640 -- fade 0.004 0.1 0.07
track gulp
sox "$work/gulp.wav" -C 4 gulp.ogg lowpass 3000 gain -n -3

# ---- win.ogg: a rising arpeggio and a bright held chord ----
R=48000
for n in C5 E5 G5 C6 E6; do pluck winlead $R 0.12 "$n"; done
note winlead $R 1.4 pluck C6 synth 1.4 pluck mix E6 -- fade 0.002 1.4 0.6
for n in G4 C5 E5 G5 C5; do pluck winharm $R 0.12 "$n"; done
note winharm $R 1.4 square G4 synth 1.4 square mix C5 -- lowpass 1800 fade 0.02 1.4 0.8 gain -10
track winlead
track winharm
mix_stereo "$work/win.wav" "$work/winlead.wav" 0.95 0.5 "$work/winharm.wav" 0.5 0.95
sox "$work/win.wav" -C 4 win.ogg gain -3 reverb 30 gain -n -2

# ---- gameover.ogg: a sad trombone, three falls and a long wobbling one ----
R=44100
for n in G3 F#3 F3; do
  note sad $R 0.5 sawtooth "$n" -- lowpass 900 fade 0.03 0.5 0.12
  note sad $R 0.08 rest
done
note sad $R 1.6 sawtooth E3 -- lowpass 800 tremolo 5 45 fade 0.03 1.6 0.7
track sad
sox "$work/sad.wav" -C 4 gameover.ogg gain -3 reverb 20 gain -n -3

# ---- theend.ogg: the end tune, 100 beats a minute, F major, looping ----
R=44100
E=0.3
endlead="A5 C6 F6 C6 A5 C6 D6 C6  Bb5 D6 F6 D6 Bb5 A5 G5 -
         A5 C6 F6 A6 G6 F6 C6 A5  G5 A5 Bb5 G5 E5 G5 F5 -"
for n in $endlead; do
  if [ "$n" = - ]; then note endlead $R $E rest; else pluck endlead $R $E "$n"; fi
done
# A soft pad of whole chords: F, Bb, F, C-F.
for chord in "F3 A3 C4" "Bb2 D3 F3" "F3 A3 C4" "C3 E3 G3"; do
  set -- $chord
  note pad $R 2.4 sine "$1" synth 2.4 sine mix "$2" synth 2.4 sine mix "$3" -- fade 0.3 2.4 0.5 gain -14
done
for n in F2 C3 F2 C3  Bb2 F2 Bb2 F2  F2 C3 F2 A2  C3 G2 C3 -; do
  if [ "$n" = - ]; then note endbass $R 0.6 rest; else bass endbass $R 0.6 "$n"; fi
done
for t in endlead pad endbass; do track $t; done
sox "$work/endlead.wav" "$work/endlead_soft.wav" lowpass 4500
mv "$work/endlead_soft.wav" "$work/endlead.wav"
mix_stereo "$work/end.wav" "$work/endlead.wav" 0.9 0.6 "$work/pad.wav" 0.7 0.7 "$work/endbass.wav" 0.6 0.9
seamless_loop "$work/end.wav" "$work/end_rev.wav" 40
sox "$work/end_rev.wav" -C 3 theend.ogg gain -n -2

for f in trumblewick rat gulp win gameover theend; do
  printf '%-16s %s\n' "$f.ogg" "$(soxi -c "$f.ogg") ch, $(soxi -r "$f.ogg") Hz, $(soxi -d "$f.ogg")"
done
