#!/usr/bin/env python3
"""The Windows build's MIDI output on a real kernel: boots Debian's stock kernel under QEMU
(software emulation) with its virtual raw MIDI card (snd-virmidi), shares the host's root
read-only over 9p and runs kelvane.exe there under the host's Wine, whose ALSA driver offers
the card's sequencer ports as WinMM MIDI output devices.

What a run sends to a device comes out of the card's raw MIDI device of the same number
(midi:VirMIDI0-0 out of /dev/snd/midiC0D0) as bytes, read there by cat. The sequencer carries
messages, not bytes, so the bytes read are compared as messages: a status byte left out by
running status on the way is the same message. Listening goes the other way too: the ALSA
test's responder (the guest tool playing an XG synthesizer) on /dev/snd/midiC0D3 answers
what midi:VirMIDI0-3 sends, and its answers come back through Wine's MIDI input of the same
name, in one run: an identity, a parameter read back and a dump, all three in --receive's file.

The Wine prefix is made on the host once (wineboot, ALSA as the audio driver) and kept in the
work folder; each boot copies it into the guest's memory. The guest has one processor: with
several, Wine's threads often crashed as the program exited, after its bytes were out. With
one, Wine still dies by SIGSEGV now and then as a run ends (in its ntdll, a thread returning
from a system call as the process is torn down; more often late in a boot): a run that
ends so (status 139, "Segmentation fault" and nothing else on standard error) with its
standard output and bytes right is counted and named in the last line, not failed, unless
every run ends so.

Exit status: 0 passed, 1 failed, 77 skipped (no QEMU, Wine, kelvane.exe or package), unless
KELVANE_REQUIRE_HARDWARE_TEST=1, which turns a skip into a failure. A build configured without
a kelvane.exe (KELVANE_WINDOWS_EXE empty, as every build but a chosen one) always skips: the
test was not asked for there, so the suite of a Linux build runs whole with the variable set.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from alsa_test import (DUMP, IDENTITY, Report, parse_report, prepare_modules,  # noqa: E402
                       report_functions, responder_functions)
from emulated_pc_test import (SKIP, Cpio, Skip, compare, find_package, find_qemu, prepare,  # noqa: E402
                              prepare_busybox, prepare_kernel, qemu_command, read, run_qemu,
                              unfinished)

BOOT_TIMEOUT_S = 600
RUN_TIMEOUT_S = 120  # inside the guest, for each run
GUEST_DONE = 0x10
WINE = "/usr/lib/wine/wine64"  # Debian's 64-bit loader; /usr/bin/wine wants wine32 as well
WINESERVER = "/usr/bin/wineserver"

# The virtual card and what the 9p share of the host's root needs.
MODULES = ["snd_virmidi", "9pnet_virtio", "9p", "virtio_pci"]
MODULE_FOLDERS = ("/kernel/sound/", "/kernel/fs/9p/", "/kernel/net/9p/", "/kernel/fs/netfs/",
                  "/kernel/fs/fscache/", "/kernel/drivers/virtio/")

BANNER = "--- Kelvane --- \n-- by Brimwold -- \n-  version 20120902  -\n"
CAPTURE_FORMS = ("Capture files, any name:\n  NAME.syx  the bytes sent, exactly\n"
                 "  NAME.mid  a Standard MIDI File, timed to the millisecond\n")
# snd-virmidi's card has four devices; Wine names each by its sequencer port.
PORT_NAMES = ["VirMIDI 0-%d" % number for number in range(4)]


def h(text):
    return bytes.fromhex(text)


XG_ON = h("F0 43 10 4C 00 00 7E 00 F7")
GM_ON = h("F0 7E 7F 09 01 F7")
# The responder's answers to --identify and to XG_REQUEST=020100 after R_TYPE=HALL2.
IDENTITY_REPLY = h("F0 7E 10 06 02 43 00 44 21 02 01 00 00 7F F7")
HALL2_ANSWER = h("F0 43 10 4C 02 01 00 01 01 F7")
# The answer comes well within it even from Wine in a guest slowed by a loaded host; it is
# the longest wait for it, not its time.
ANSWER_TIME = "--timeout=10000"
# Running status in the input: two note-ons, a note-off, a controller pair, a program change.
VOICE = h("90 3C 40 3E 40 80 3C 00 B0 07 64 0A 40 C0 05")
# Longer than one sequencer cell; it must come out as one SysEx.
LONG_SYSEX = bytes([0xF0, 0x43, 0x10, 0x4C]) + bytes(i % 128 for i in range(300)) + bytes([0xF7])


def messages(data):
    """The MIDI messages in `data`, each with its status byte, running status undone; a
    SysEx is one message from F0 to F7. Bytes that make no message are kept as they are."""
    found, status, current = [], None, b""
    lengths = {0x80: 3, 0x90: 3, 0xA0: 3, 0xB0: 3, 0xC0: 2, 0xD0: 2, 0xE0: 3}
    common = {0xF1: 2, 0xF2: 3, 0xF3: 2, 0xF6: 1}
    sysex = None
    for byte in data:
        if byte >= 0xF8:
            found.append(bytes([byte]))
            continue
        if sysex is not None:
            sysex.append(byte)
            if byte == 0xF7:
                found.append(bytes(sysex))
                sysex = None
            elif byte >= 0x80:
                found.append(bytes(sysex))
                sysex = None
                found.append(b"?")
            continue
        if byte == 0xF0:
            if current:
                found.append(b"?" + current)
            current, status, sysex = b"", None, bytearray([byte])
            continue
        if byte >= 0x80:
            if current:
                found.append(b"?" + current)
            current = bytes([byte])
            status = byte if byte < 0xF0 else None
        elif not current:
            if status is None:
                found.append(b"?" + bytes([byte]))
                continue
            current = bytes([status, byte])
        else:
            current += bytes([byte])
        wanted = lengths.get(current[0] & 0xF0) if current[0] < 0xF0 else common.get(current[0])
        if wanted is None or len(current) >= wanted:
            found.append(current)
            current = b""
    if sysex is not None:
        found.append(bytes(sysex))
    if current:
        found.append(b"?" + current)
    return [message.hex(" ").upper() for message in found]


INIT = r"""#!/bin/busybox sh
# The emulated PC's init: loads the modules, mounts the host's root read-only with the
# guest's own /proc, /dev, /sys and memory-backed /tmp and /run over it, runs /runs.sh there,
# then ends the machine.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t devtmpfs dev /dev
mount -t proc proc /proc
exec 3>/dev/ttyS1
for module in $(cat /modules.order); do
  insmod /modules/$module.ko || echo "insmod $module failed" >&3
done
mkdir /host
if mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 host /host; then
  mount -t proc proc /host/proc
  mount -o bind /dev /host/dev
  mkdir -p /dev/shm
  mount -t tmpfs shm /host/dev/shm
  mount -t sysfs sys /host/sys
  mount -t tmpfs run /host/run
  # The guest's /tmp holds the program, the prefix and the runs; the host's own /tmp, where
  # they may come from, is covered by it.
  mkdir /scratch
  mount -t tmpfs tmp /scratch
  started=$(date +%%s)
  cp -a /host%(prefix)s /scratch/prefix && cp /host%(exe)s /scratch/kelvane.exe ||
    echo "cannot copy the Wine prefix and kelvane.exe" >&3
  echo "timing copy took $(($(date +%%s) - started))" >&3
  cp /runs.sh /scratch/runs.sh
  mount --move /scratch /host/tmp
  chroot /host /bin/sh /tmp/runs.sh
else
  echo "cannot mount the host's root" >&3
fi
echo done >&3
printf '\%(done)03o' | dd of=/dev/port bs=1 seek=%(exit_port)d count=1 2>/dev/null
poweroff -f
"""

# Runs in the host's root, with the host's shell and tools.
RUNS = r"""export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp USER=root
export WINEPREFIX=/tmp/prefix WINEDEBUG=-all
%(report_functions)s
# The reader must sleep in its read before anything is sent; what the sequencer carries is
# in the device by the time the run has ended.
start_reader() {  # device
  cat $1 >/tmp/received &
  reader=$!
  while [ "$(cut -d ' ' -f 3 /proc/$reader/stat 2>/dev/null)" != S ]; do sleep 0.01; done
  sleep 0.2
}
finish_reader() {
  sleep 1
  kill $reader
  wait $reader
  report bytes /tmp/received
}
kelvane() {
  run %(wine)s /tmp/kelvane.exe "$@"
}
usleep() {  # as busybox has it, for the responder's functions
  sleep "$(($1 / 1000000)).$(printf %%06d $(($1 %% 1000000)))"
}
%(responder_functions)s
started=$(date +%%s)
# No Wine server is kept up for all runs (wineserver -p) though it would halve the time: with
# it, one boot in four ended its last run by a crash of Wine's (SIGSEGV) after its bytes were
# out.
%(runs)s
%(wineserver)s -k
echo "timing runs done at $(($(date +%%s) - started))" >&3
"""

# Each step: shell lines, and what the guest reports for them, checked in order by `check`.
STEPS = r"""kelvane /L
# The device number of VirMIDI 0-1 as the list gives it.
sed -n 's/^  midi:\([0-9]*\)  *VirMIDI 0-1$/\1/p' /tmp/out >/tmp/number
start_reader /dev/snd/midiC0D0
kelvane /O=midi:VirMIDI0-0 /Q MODE=XG %(voice)s %(long_sysex)s
finish_reader
start_reader /dev/snd/midiC0D1
kelvane /O=midi:$(cat /tmp/number) /Q %(gm_on)s
finish_reader
start_reader /dev/snd/midiC0D2
kelvane /O=midi:virmidi0-2 /V MODE=XG
finish_reader
start_responder
kelvane /O=midi:VirMIDI0-3 /Q %(answer_time)s --identify --receive=/tmp/received.syx R_TYPE=HALL2 XG_REQUEST=020100 XG_DUMP=080000
report file /tmp/received.syx
stop_responder
if [ -s /tmp/responder_err ]; then echo "responder: $(cat /tmp/responder_err)" >&3; fi
""" % {"answer_time": ANSWER_TIME, "voice": VOICE.hex().upper(), "long_sysex": LONG_SYSEX.hex().upper(),
       "gm_on": GM_ON.hex().upper()}


def expected_list():
    """Every VirMIDI port and nothing else, numbered from 0 in the card's order."""
    names = ["midi:%d" % number for number in range(len(PORT_NAMES))]
    width = max(len(name) for name in names)
    lines = "".join("  %s%s\n" % (name.ljust(width + 2), port)
                    for name, port in zip(names, PORT_NAMES))
    return BANNER + "Outputs:\n" + lines + CAPTURE_FORMS


# Wine itself (its ntdll, in a thread returning from a system call as the process ends) dies
# by SIGSEGV now and then once a run is over: the shell's exit status and its one line.
WINE_CRASH = (139, "Segmentation fault\n")


class Runs:
    """The runs as the report gives them, checked to the letter, except that a run that ended
    in Wine's crash, its standard output otherwise right, is counted in `crashed` instead of
    failing the test."""

    def __init__(self, report, failures):
        self.report, self.failures = report, failures
        self.count, self.crashed = 0, []

    def check(self, what, shown=None, shown_has=()):
        """One run's exit status (0), standard output (`shown`, or texts it holds) and
        standard error (empty)."""
        status, out, err = self.report.run()
        self.count += 1
        if (status, err) == WINE_CRASH:
            self.crashed.append(what)
            status, err = 0, ""
        what += ": "
        compare(self.failures, what + "exit status", 0, status)
        if shown is not None:
            compare(self.failures, what + "standard output", shown, out)
        for text in shown_has:
            if text not in out:
                self.failures.append(what + "standard output lacks %r:\n%s" % (text, out))
        compare(self.failures, what + "standard error", "", err)


def check(entries, failures):
    """The runs' results as `Runs`, after adding to `failures`."""
    report = Report(entries)
    runs = Runs(report, failures)
    runs.check("kelvane.exe /L", expected_list())
    sends = [
        ("midi:VirMIDI0-0", "/dev/snd/midiC0D0", BANNER + "...\n", XG_ON + VOICE + LONG_SYSEX),
        ("midi:N of VirMIDI 0-1", "/dev/snd/midiC0D1", BANNER + ".\n", GM_ON),
    ]
    for output, device, shown, sent in sends:
        what = "kelvane.exe /O=%s" % output
        runs.check(what, shown)
        received = report.take("bytes")
        compare(failures, what + ": messages out of " + device, messages(sent),
                messages(received))
    # Verbose: the output is named as given, the name matched ignoring case and spaces.
    what = "kelvane.exe /O=midi:virmidi0-2 /V"
    runs.check(what, shown_has=("Using output midi:virmidi0-2.\n", "Sending XG SYSTEM ON..."))
    compare(failures, what + ": messages out of /dev/snd/midiC0D2", messages(XG_ON),
            messages(report.take("bytes")))
    # Listening: the responder's answers come back through the input of the output's name,
    # one after another in one run, and the receive file holds each of them whole.
    runs.check("kelvane.exe /O=midi:VirMIDI0-3 /Q --identify --receive=/tmp/received.syx "
               "R_TYPE=HALL2 XG_REQUEST=020100 XG_DUMP=080000", BANNER + IDENTITY + ".Received REVERB TYPE=HALL2\n.Received " + DUMP
               + "\n.\n")
    compare(failures, "kelvane.exe --receive=/tmp/received.syx: the bytes received",
            (IDENTITY_REPLY + HALL2_ANSWER + h(DUMP)).hex(" "), report.take("file").hex(" "))
    return runs


def find_wine():
    for program in (WINE, WINESERVER):
        if not os.access(program, os.X_OK):
            raise Skip("%s is not installed (Debian packages wine and wine64)" % program)


def prepare_prefix(work):
    """A Wine prefix with ALSA as its audio driver, made once and kept."""
    prefix = os.path.join(work, "prefix")
    made = os.path.join(work, "prefix.made")
    if os.path.exists(made):
        return prefix
    shutil.rmtree(prefix, ignore_errors=True)
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
    for command in ([WINE, "wineboot", "--init"],
                    [WINE, "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio",
                     "/d", "alsa", "/f"],
                    [WINESERVER, "-w"]):
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
        if done.returncode != 0:
            raise RuntimeError("making the Wine prefix: %s: status %d\n%s"
                               % (" ".join(command), done.returncode,
                                  done.stderr.decode(errors="replace")))
    open(made, "w").close()
    return prefix


def initramfs(busybox, modules, order, init, runs):
    archive = Cpio()
    for directory in ["bin", "dev", "proc", "tmp", "modules"]:
        archive.add(directory, 0o41777 if directory == "tmp" else 0o40755)
    archive.add("dev/console", 0o20600, device=(5, 1))
    archive.add("bin/busybox", 0o100755, read(busybox))
    for name in order:
        archive.add("modules/%s.ko" % name, 0o100644, modules[name])
    archive.add("modules.order", 0o100644, ("\n".join(order) + "\n").encode())
    archive.add("init", 0o100755, init.encode())
    archive.add("runs.sh", 0o100644, runs.encode())
    return archive.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kelvane-exe", required=True,
                        help="the cross-built kelvane.exe (empty: none was given)")
    parser.add_argument("--guest-tool", required=True,
                        help="the statically linked guest tool (the responder)")
    parser.add_argument("--packages", required=True, help="folder of the fetched .deb files")
    parser.add_argument("--work", required=True, help="folder for unpacked and boot files")
    options = parser.parse_args()

    if not options.kelvane_exe:
        print("SKIPPED: no kelvane.exe given (configure with -DKELVANE_WINDOWS_EXE=PATH "
              "to the cross-built program)")
        return SKIP

    def steps():
        qemu = find_qemu()
        find_wine()
        if not os.path.isfile(options.kelvane_exe):
            raise Skip("%s is missing (cross-build it with cmake/mingw-w64-x86_64.cmake)"
                       % options.kelvane_exe)
        os.makedirs(options.work, exist_ok=True)
        return (qemu, prepare_kernel(options.packages, options.work),
                prepare_busybox(options.packages, options.work),
                prepare_modules(options.packages, MODULES, MODULE_FOLDERS), prepare_prefix(options.work))

    prepared, status = prepare(steps)
    if prepared is None:
        return status
    qemu, vmlinux, busybox, (modules, order), prefix = prepared
    directory = os.path.join(options.work, "wine")
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    runs = RUNS % {"report_functions": report_functions(RUN_TIMEOUT_S), "wine": WINE,
                   "responder_functions": responder_functions(
                       shlex.quote(os.path.realpath(options.guest_tool)), "/dev/snd/midiC0D3"),
                   "wineserver": WINESERVER, "runs": STEPS}
    init = INIT % {"done": GUEST_DONE, "exit_port": 0xF4,
                   "exe": shlex.quote(os.path.realpath(options.kelvane_exe)),
                   "prefix": shlex.quote(os.path.realpath(prefix))}
    initrd = os.path.join(directory, "initramfs.cpio")
    with open(initrd, "wb") as out:
        out.write(initramfs(busybox, modules, order, init, runs))
    command = qemu_command(qemu, vmlinux, initrd, directory, memory="2G", cpu="max,-smap",
                           kernel_options="nosmap")
    # multidevs=remap: the host's root spans several file systems, whose inode numbers
    # would otherwise meet in the guest.
    command += ["-virtfs", "local,path=/,mount_tag=host,security_model=none,readonly=on,"
                "multidevs=remap"]
    began = time.monotonic()
    qemu_status, qemu_output = run_qemu(command, BOOT_TIMEOUT_S)
    seconds = time.monotonic() - began
    entries, done = parse_report(read(os.path.join(directory, "report.log")).decode())
    failures = []
    if qemu_status != (GUEST_DONE << 1) | 1 or not done:
        failures.append(unfinished(directory, qemu_status, qemu_output))
    timings = []
    for kind, note in entries:
        if kind == "note":
            if note.startswith("timing "):
                timings.append(note[len("timing "):])
            else:
                failures.append("guest: " + note)
    runs = None
    try:
        runs = check(entries, failures)
    except RuntimeError as error:
        failures.append(str(error))
    crashes = ""
    if runs and runs.crashed:
        crashes = ", Wine crashed at the end of %d of %d runs (%s)" % (
            len(runs.crashed), runs.count, "; ".join(runs.crashed))
        # The first run of a boot has never ended so: a boot where no run ends by itself
        # proves nothing of the program's own end.
        if len(runs.crashed) == runs.count:
            failures.append("Wine crashed at the end of every run")
    for failure in failures:
        print("  " + failure.replace("\n", "\n  "))
    print("wine test: boot %.0f s (in the guest, seconds: %s), the list, three sends and "
          "a run of three answers%s, %s"
          % (seconds, ", ".join(timings), crashes, "FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
