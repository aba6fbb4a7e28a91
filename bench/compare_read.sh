#!/usr/bin/env bash
# Reading a large workbook, whole process, side by side with taking its parts
# out of the package: 50,000 rows x 20 columns of names, jobs, numbers and
# dates (1,000,020 cells), written by gnumeric's ssconvert as xlsx, ods and xls.
# Each run of `kestrova-dump --summary` is paired with a run of the reference
# (`unzip -p` of the parts the engine reads; for xls, reading the file); the
# medians of the rounds (five, or KESTROVA_ROUNDS) are printed with their ratio
# and the peak memory, in elapsed time and in processor time (user and system:
# steadier than elapsed time on a busy machine).
#
#   bench/compare_read.sh DUMP [WORK_DIR [BASE_DUMP]]
#
# DUMP is a Release build of kestrova-dump; WORK_DIR keeps the generated files
# between runs (default: a temporary folder). BASE_DUMP, another build (of the
# commit a change starts from), joins each round, so both ratios come from the
# same run under the same load.
set -euo pipefail
dump=$1
work=${2:-$(mktemp -d)}
base=${3:-}
rounds=${KESTROVA_ROUNDS:-5}
mkdir -p "$work"

if [ ! -f "$work/schedule.xlsx" ]; then
  awk 'BEGIN {
    srand(7)
    split("Ray Tom Ines Maria Dan Elena Carlos Richard Martin Sam Ana Luis Kim Joe", first, " ")
    split("Alvarez ONeil Pena Smith Lopez Lee Flores Navarro Keller Chavez Shah Brown Garcia", last, " ")
    split("Oak Ridge Apts|1420 Johnson St|Shop|Parker kitchen|Smith remodel|J-2041 Kitchen|Elm Court|Lot 7 framing|PTO|Main St Unit 4", job, "|")
    split("4 7.5 8 8.5 10", hours, " ")
    header = ""
    for (g = 0; g < 4; g++) header = header (g ? "," : "") "Date,Name,Job,Hours,Rate"
    print header
    for (r = 0; r < 50000; r++) {
      line = ""
      for (g = 0; g < 4; g++) {
        day = 46307 + int(rand() * 365)
        # The date as ISO text, from the serial day (1899-12-30 is day 0).
        z = day - 25569 + 719468; era = int(z / 146097); doe = z - era * 146097
        yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
        y = yoe + era * 400; doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
        mp = int((5 * doy + 2) / 153); d = doy - int((153 * mp + 2) / 5) + 1
        m = mp < 10 ? mp + 3 : mp - 9; if (m <= 2) y++
        line = line (g ? "," : "") sprintf("%04d-%02d-%02d", y, m, d) "," \
               first[1 + int(rand() * 14)] " " last[1 + int(rand() * 13)] "," \
               job[1 + int(rand() * 10)] "," hours[1 + int(rand() * 5)] "," \
               sprintf("%.2f", rand() * 80)
      }
      print line
    }
  }' > "$work/schedule.csv"
  for kind in xlsx ods xls; do ssconvert "$work/schedule.csv" "$work/schedule.$kind" 2>/dev/null; done
fi

# Elapsed seconds, processor seconds and peak KiB of one run, as "S C K".
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" > /dev/null 2>&1 || true
  tail -1 "$work/time.txt" | awk '{ print $1, $2 + $3, $4 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

compare() {
  local kind=$1
  shift
  local who runs=(ours theirs) t c m
  declare -A time cpu mem
  [ -n "$base" ] && runs=(base ours theirs)
  for ((r = 0; r < rounds; r++)); do
    for who in "${runs[@]}"; do
      case $who in
        base) read -r t c m < <(measure "$base" --summary "$work/schedule.$kind") ;;
        ours) read -r t c m < <(measure "$dump" --summary "$work/schedule.$kind") ;;
        theirs) read -r t c m < <(measure "$@") ;;
      esac
      time[$who]+="$t "; cpu[$who]+="$c "; mem[$who]+="$m "
    done
  done
  med() { tr ' ' '\n' <<< "$1" | grep . | median; }
  local rt rc
  rt=$(med "${time[theirs]}"); rc=$(med "${cpu[theirs]}")
  for who in "${runs[@]}"; do
    [ "$who" = theirs ] && continue
    awk -v k="$kind" -v w="$([ "$who" = base ] && echo "base read" || echo read)" \
        -v a="$(med "${time[$who]}")" -v ac="$(med "${cpu[$who]}")" -v ma="$(med "${mem[$who]}")" \
        -v b="$rt" -v bc="$rc" -v mb="$(med "${mem[theirs]}")" 'BEGIN {
      printf "%-5s %-9s %.2f s (cpu %.2f s), %d MiB; reference %.2f s (cpu %.2f s), %d MiB; ratio %.2f (cpu %.2f)\n",
             k, w, a, ac, ma / 1024, b, bc, mb / 1024, (b > 0 ? a / b : 0), (bc > 0 ? ac / bc : 0) }'
  done
}

compare xlsx unzip -p "$work/schedule.xlsx" xl/worksheets/sheet1.xml xl/sharedStrings.xml \
  xl/styles.xml xl/workbook.xml xl/_rels/workbook.xml.rels _rels/.rels
compare ods unzip -p "$work/schedule.ods" content.xml
compare xls cat "$work/schedule.xls"
