#!/usr/bin/env bash
# Power loss right after a successful run, simulated (needs root and a loop
# device). The output is written on a small ext4 image mounted with
# noauto_da_alloc (no implicit flush at rename) and a one-second journal
# commit; a few seconds after the run, once the journal holds the rename, the
# image is copied as the disk holds it - without what still sits in the
# page cache - and mounted. A durable run leaves the complete new output
# there; one without syncs leaves an empty file where the old output was.
#
#   bench/power_loss.sh [TARVOLA_BENCH]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/tarvola-bench}
[ "$(id -u)" = 0 ] || { echo "power_loss.sh needs root (loop devices, mount)"; exit 2; }
work=$(mktemp -d)
mnt=$work/mnt
snap=$work/snap
mkdir -p "$mnt" "$snap"
cleanup() {
  umount "$snap" 2>/dev/null || true
  umount "$mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$bench" generate geo 200000 "$work/pts.csv"
"$bench" convert geo-to-utm "$work/pts.csv" --ignore-first-field >/dev/null  # the clean result
expected=$(sha256sum < "$work/pts_UTM.csv")

truncate -s 256M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
mount -o loop,noauto_da_alloc,commit=1 "$work/disk.img" "$mnt"
cp "$work/pts.csv" "$mnt/pts.csv"
echo "earlier output" > "$mnt/pts_UTM.csv"
sync

"$bench" convert geo-to-utm "$mnt/pts.csv" --ignore-first-field | sed 's/^/run: /'
sleep 3  # the journal commits the rename; the data is written back only after ~30 s unless synced
cp --sparse=always "$work/disk.img" "$work/after.img"
mount -o loop "$work/after.img" "$snap"  # replays the journal, as after a reboot
size=$(stat -c %s "$snap/pts_UTM.csv")
if [ "$(sha256sum < "$snap/pts_UTM.csv")" = "$expected" ]; then
  echo "after the power loss: pts_UTM.csv is the complete new output ($size bytes)"
elif [ "$(cat "$snap/pts_UTM.csv" 2>/dev/null)" = "earlier output" ]; then
  echo "after the power loss: pts_UTM.csv is still the earlier output"
else
  echo "after the power loss: pts_UTM.csv is damaged ($size bytes): the earlier output is lost"
  exit 1
fi
