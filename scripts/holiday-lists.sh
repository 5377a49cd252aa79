#!/usr/bin/env bash
# Writes the two published holiday lists that tests/holidays compares the shipped morvi.dat
# with, from two independent npm packages at fixed versions:
#   holiday_jp.csv          @holiday-jp/holiday_jp (kept from the Cabinet Office's list),
#                           1970-2050, Shift_JIS with CR LF, as the Cabinet Office writes it
#   japanese_holidays.csv   japanese-holidays (computed from the law), 1955-2050, UTF-8
# Needs npm and node. Run it again after changing a version, and look at the diff.
set -euo pipefail

HOLIDAY_JP=2.5.1
JAPANESE_HOLIDAYS=1.0.10
out="$(cd "$(dirname "$0")/.." && pwd)/tests/holidays/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$work"
npm pack --silent "@holiday-jp/holiday_jp@$HOLIDAY_JP" "japanese-holidays@$JAPANESE_HOLIDAYS" >/dev/null
mkdir hj jh
tar xzf holiday-jp-holiday_jp-"$HOLIDAY_JP".tgz -C hj
tar xzf japanese-holidays-"$JAPANESE_HOLIDAYS".tgz -C jh

node - "$work" <<'JS' >holiday_jp.utf8
const dir = process.argv[2];
const holidays = require(dir + '/hj/package/lib/holidays.js');
const lines = ['国民の祝日・休日月日,国民の祝日・休日名称'];
for (const key of Object.keys(holidays).sort()) {
  const [y, m, d] = key.split('-').map(Number);
  if (y > 2050) continue;
  // "山の日 振替休日": the substitute for 山の日.
  const name = holidays[key].name.replace(/^.* 振替休日$/, '振替休日');
  lines.push(`${y}/${m}/${d},${name}`);
}
process.stdout.write(lines.join('\r\n') + '\r\n');
JS
iconv -f UTF-8 -t CP932 holiday_jp.utf8 >"$out/holiday_jp.csv"

node - "$work" <<'JS' >"$out/japanese_holidays.csv"
const dir = process.argv[2];
const JH = require(dir + '/jh/package/lib/japanese-holidays.js');
const lines = ['date,name'];
for (let y = 1955; y <= 2050; ++y)
  for (const h of JH.getHolidaysOf(y)) lines.push(`${y}/${h.month}/${h.date},${h.name}`);
process.stdout.write(lines.join('\n') + '\n');
JS
echo "wrote $out/holiday_jp.csv and $out/japanese_holidays.csv"
