#!/usr/bin/env python3
"""The ALSA outputs on a real kernel: boots Debian's stock kernel under QEMU (software
emulation), loads its own sound modules (a virtual raw MIDI card and the sequencer), and runs
the dynamically linked kelvane there with its shared libraries copied in.

snd-virmidi's card 0 has raw MIDI devices midiC0D0 to midiC0D3, each one side of a sequencer
client ("Virtual Raw MIDI 0-0" to "0-3"): bytes written to a device leave its client as
events, events sent to the client come out of the device as bytes. snd-seq-dummy adds the
client "Midi Through". snd-serial-u16550 adds card 1 (hw:1,0), a MIDI interface on an emulated
serial port whose line stalls. The guest looks clients up by name and reports their numbers first;
every run then reports exit status, standard output and standard error, and every reader
the bytes it received, on the second serial port.

Exit status: 0 passed, 1 failed, 77 skipped (no QEMU or a package missing), unless
KELVANE_REQUIRE_HARDWARE_TEST=1, which turns a skip into a failure.
"""

import base64
import dataclasses
import lzma
import os
import re
import shlex
import shutil
import subprocess
import sys
import tarfile
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from emulated_pc_test import (Cpio, Skip, compare, find_package, find_qemu, parse_options,  # noqa: E402
                              prepare, prepare_busybox, prepare_kernel, qemu_command, read,
                              run_qemu, unfinished)

BOOT_TIMEOUT_S = 480
RUN_TIMEOUT_S = 60  # inside the guest, for each run
READ_TIMEOUT_S = 30  # inside the guest, for each reader
# A sequencer reader that sleeps 50 ms after each of the 1,024 events of 256 KiB takes 51 s.
SLOW_READ_TIMEOUT_S = 150
SLOW_RUN_TIMEOUT_S = 180
GUEST_DONE = 0x10

# Sound modules wanted in the guest; what they depend on is loaded before them.
MODULES = ["snd_virmidi", "snd_seq_dummy", "snd_hrtimer", "snd_serial_u16550"]
# A MIDI interface on a serial port of its own (card 1, hw:1,0), whose line QEMU writes into
# a pipe that is full before the guest starts: the device takes what its buffers hold and
# then no more, as a real interface stalls. The kernel's own serial driver keeps to ttyS0 and
# ttyS1 (8250.nr_uarts=2, and no ACPI enumeration of the ports: pnpacpi=off).
STALLED_UART = {"iobase": 0x3E8, "irq": 5}
MODULE_PARAMETERS = {"snd_serial_u16550": "port=0x3e8 irq=5"}

BANNER = "--- Kelvane --- \n-- by Brimwold -- \n-  version 20120902  -\n"
WAY_OUT = "Choose an output with /O=NAME: kelvane --list shows them, /O=setup.syx captures to a file.\n"
CAPTURE_FORMS = ("Capture files, any name:\n  NAME.syx  the bytes sent, exactly\n"
                 "  NAME.mid  a Standard MIDI File, timed to the millisecond\n")
READY = "MPU-401 ready.\n"
# Verbose runs; root in the guest is granted real-time priority for the pauses.
PAUSES = ("Pauses: 10 ms after each byte, 0 ms after each message.\n"
          "Device number: 0 (XG and GS messages carry 10).\n"
          "Pacing: real-time priority 50.\n")


def h(text):
    return bytes.fromhex(text)


GM_ON = h("F0 7E 7F 09 01 F7")
XG_ON = h("F0 43 10 4C 00 00 7E 00 F7")
BANK_ALL = b"".join(bytes([0xB0 + channel, 0x00, 0x7F]) for channel in range(16))
RUNNING_STATUS = h("90 3C 40 3E 40 40 40 80 3C 00 3E 00")
# More than 256 bytes: beyond what the library's encoder holds of one message.
LONG_SYSEX = bytes([0xF0, 0x43, 0x10, 0x4C]) + bytes(i % 128 for i in range(300)) + bytes([0xF7])
# 64 KiB: sixteen times what the raw MIDI buffer behind a virmidi port holds. In the guest as
# /big.syx (the runs are made in /).
BIG_SYSEX = bytes([0xF0]) + bytes(i % 128 for i in range(65534)) + bytes([0xF7])
# 256 KiB, as /huge.syx, its data counting down so that a part out of place shows.
HUGE_SYSEX = bytes([0xF0]) + bytes(127 - i % 128 for i in range(262142)) + bytes([0xF7])


def midi_file(events):
    """A format 0 Standard MIDI File of (delta ticks, bytes) events, 1 ms a tick."""
    track = b"".join(bytes([delta]) + data for delta, data in events) + h("00 FF 2F 00")
    return (b"MThd" + h("00 00 00 06 00 00 00 01 01 F4") + b"MTrk"
            + len(track).to_bytes(4, "big") + track)


# A .mid setup: XG System On, a SysEx in an F0 event and an F7 packet, a program change,
# then its first note, which is left out. In the guest as /setup.mid.
SETUP_MID_SENT = XG_ON + h("F0 43 10 4C 02 01 00 01 00 F7") + h("C0 05")
SETUP_MID = midi_file([(0, h("F0 08") + XG_ON[1:]), (100, h("F0 05 43 10 4C 02 01")),
                       (20, h("F7 04 00 01 00 F7")), (50, h("C0 05")), (50, h("90 3C 40")),
                       (100, h("80 3C 00"))])
SETUP_MID_LINE = ("Sent the setup of ./setup.mid: 4 events before its first note (2 later "
                  "events left out; --whole-mid sends them).\n")


def hex_text(data):
    return data.hex().upper()


def octal(data):
    """The bytes as the guest's printf writes them."""
    return "".join("\\%03o" % byte for byte in data)


@dataclasses.dataclass
class Case:
    """One run of kelvane in the guest, with the bytes a reader must receive meanwhile."""

    name: str
    arguments: list
    output: str  # KELVANE_OUTPUT; "{name}" parts are the guest's client numbers
    out: str = None  # None: standard output is not compared
    err: str = ""
    status: int = 0
    reader: str = None  # the device that must receive `received`
    received: bytes = b""
    setup: str = ""  # shell lines before the run
    background_break: bool = False  # the run is sent SIGTERM once it sends
    break_after_us: int = 300000  # ... this long after it is ready
    out_has: tuple = ()  # texts standard output must hold
    teardown: str = ""  # shell lines after the run
    seq_reader_pause_ms: int = None  # the reader is a sequencer client ...
    # ... that sleeps this long after each event; `reader` then names it in the report
    seq_reader_name: str = "seqreader"  # ... of this name
    file: str = None  # a file in the guest that must hold `file_bytes` after the run
    file_bytes: bytes = b""


def sending(description, count):
    return "Sending " + description + "..." + "." * count + "\n"


CASES = [
    Case("raw MIDI hw:0,0", ["MODE=XG", "BANK_MSB=*=7F", "/V", hex_text(RUNNING_STATUS)],
         "hw:0,0",
         out=BANNER + "Using output hw:0,0.\n" + PAUSES + READY
         + "Sending XG SYSTEM ON... " + XG_ON.hex(" ").upper() + "\n"
         + "Sending C=* BANK_MSB=7F... " + BANK_ALL.hex(" ").upper() + "\n"
         + "Sending " + hex_text(RUNNING_STATUS) + "... " + RUNNING_STATUS.hex(" ").upper()
         + "\n\n",
         reader="/dev/snd/midiC0D1", received=XG_ON + BANK_ALL + RUNNING_STATUS,
         setup="aconnect $VIRMIDI_0_0:0 $VIRMIDI_0_1:0"),
    Case("raw MIDI hw:0,0,0", ["/Q", hex_text(GM_ON)], "hw:0,0,0",
         out=BANNER + ".\n", reader="/dev/snd/midiC0D1", received=GM_ON),
    # midi:NAME by the list's names: the four virmidi devices share one ("Virtual Raw MIDI",
    # "... #2" on), and the ports of their clients, which have no raw device, have their own.
    Case("midi: a whole name, a raw MIDI device", ["/Q", hex_text(GM_ON)],
         "midi:virtual raw midi", out=BANNER + ".\n", reader="/dev/snd/midiC0D1", received=GM_ON),
    Case("midi: by number", ["/Q", hex_text(XG_ON)], "midi:0", out=BANNER + ".\n",
         reader="/dev/snd/midiC0D1", received=XG_ON),
    Case("midi: a part only one name holds, a sequencer port", ["/Q", hex_text(GM_ON)],
         "midi:RawMIDI0-0", out=BANNER + ".\n", reader="/dev/snd/midiC0D0", received=GM_ON),
    Case("midi: a part that several names hold", ["/Q", hex_text(GM_ON)], "midi:RawMIDI0",
         status=2,
         err='ERROR: midi:RawMIDI0 names 4 outputs: "Virtual Raw MIDI 0-0" (seq:{VIRMIDI_0_0}:0), '
             '"Virtual Raw MIDI 0-1" (seq:{VIRMIDI_0_1}:0), "Virtual Raw MIDI 0-2" '
             '(seq:{VIRMIDI_0_2}:0), "Virtual Raw MIDI 0-3" (seq:{VIRMIDI_0_3}:0); '
             'give more of the name or the hw: or seq: name\n'),
    Case("seq: a beginning that several clients share", ["/Q", hex_text(GM_ON)],
         "seq:Virtual Raw MIDI:0", status=2,
         err='ERROR: seq:Virtual Raw MIDI:0 names 4 outputs: "Virtual Raw MIDI 0-0" '
             '(seq:{VIRMIDI_0_0}), "Virtual Raw MIDI 0-1" (seq:{VIRMIDI_0_1}), '
             '"Virtual Raw MIDI 0-2" (seq:{VIRMIDI_0_2}), "Virtual Raw MIDI 0-3" '
             '(seq:{VIRMIDI_0_3}); give more of the name or the seq: number\n'),
    # A client whose whole name is the beginning of four others' names: it is the one.
    Case("seq: an exact client name wins over a beginning", ["/Q", hex_text(GM_ON)],
         "seq:Virtual Raw MIDI 0:0", out=BANNER + ".\n", reader="Virtual Raw MIDI 0",
         received=GM_ON, seq_reader_pause_ms=0, seq_reader_name="Virtual Raw MIDI 0"),
    Case("seq: a beginning only one client has", ["/Q", hex_text(GM_ON)], "seq:Midi Thr",
         out=BANNER + ".\n"),
    Case("sequencer by number", ["/Q", "MODE=XG", hex_text(LONG_SYSEX), "BANK_MSB=*=7F"],
         "seq:{VIRMIDI_0_0}:0", out=BANNER + "...\n", reader="/dev/snd/midiC0D0",
         received=XG_ON + LONG_SYSEX + BANK_ALL),
    Case("sequencer by client name", ["/Q", hex_text(RUNNING_STATUS), "F0 7E 7F 09 01 F7"],
         "seq:Virtual Raw MIDI 0-0:0", out=BANNER + "..\n", reader="/dev/snd/midiC0D0",
         received=RUNNING_STATUS + GM_ON),
    # Bytes that make no message go out as they are, in their place.
    Case("sequencer, bytes outside messages", ["/Q", "3C F8 90 3C 40 F0 43 F7 B0"],
         "seq:{VIRMIDI_0_0}:0", out=BANNER + ".\n", reader="/dev/snd/midiC0D0",
         received=h("3C F8 90 3C 40 F0 43 F7 B0")),
    Case("raw MIDI device that is not there", ["MODE=XG"], "hw:5,0",
         out=BANNER + "Using output hw:5,0.\n", status=1,
         err='ERROR: cannot open output "hw:5,0": No such file or directory\n' + WAY_OUT),
    Case("sequencer port that is not there", ["MODE=XG"], "seq:99:0",
         out=BANNER + "Using output seq:99:0.\n", status=1,
         err='ERROR: cannot open output "seq:99:0": No such device or address\n' + WAY_OUT),
    Case("user break during a sequencer run", [hex_text(h("90 3C 40 80 3C 00") * 40)],
         "seq:{MIDI_THROUGH}:0", status=255, background_break=True),
    # The target's client is stopped, so its queue fills and it takes no more: the run waits
    # for it in the one wait, and a break ends it there.
    # The stalled interface takes some 36 KiB (its driver's buffer and the raw MIDI one), then
    # nothing: the run waits for it in the one wait, and a break 5 s on ends it there.
    Case("user break while a raw MIDI device takes no more",
         ["--byte-pause=0", hex_text(h("90 3C 40") * 15000)], "hw:1,0", status=255,
         background_break=True, break_after_us=5000000),
    Case("user break while a sequencer target takes no more",
         ["--byte-pause=0", hex_text(h("90 3C 40") * 2000)], "seq:aseqdump:0", status=255,
         background_break=True,
         setup="aseqdump >/dev/null 2>&1 &\nstalled=$!\nusleep 500000\nkill -STOP $stalled",
         teardown="kill -KILL $stalled\nwait $stalled"),
    # Another run holds subdevice 0 of hw:0,2 (sleeping in a DELAY): the open answers at once
    # instead of waiting for it to be free.
    Case("raw MIDI device that another program holds", ["MODE=XG"], "hw:0,2,0",
         out=BANNER + "Using output hw:0,2,0.\n", status=1,
         err='ERROR: cannot open output "hw:0,2,0": Device or resource busy\n' + WAY_OUT,
         setup="KELVANE_OUTPUT=hw:0,2,0 /bin/kelvane /Q DELAY=FFFF >/dev/null 2>&1 &\n"
               "holder=$!\nusleep 300000",
         teardown="kill $holder\nwait $holder"),
    # Sent in parts as its bytes go out, a long SysEx reaches the port behind whole.
    Case("sequencer, a SysEx of 64 KiB", ["/Q", "--byte-pause=0", "./big.syx"],
         "seq:{VIRMIDI_0_0}:0", reader="/dev/snd/midiC0D0", received=BIG_SYSEX),
    # A .mid item: its setup, with its times, through either kind of output.
    Case("raw MIDI, a .mid item", ["/Q", "./setup.mid"], "hw:0,0",
         out=BANNER + "\nReading file ./setup.mid.\n" + SETUP_MID_LINE + ".\n",
         reader="/dev/snd/midiC0D1",
         received=SETUP_MID_SENT, setup="aconnect $VIRMIDI_0_0:0 $VIRMIDI_0_1:0"),
    Case("sequencer, a .mid item", ["/Q", "./setup.mid"], "seq:{VIRMIDI_0_0}:0",
         out=BANNER + "\nReading file ./setup.mid.\n" + SETUP_MID_LINE + ".\n",
         reader="/dev/snd/midiC0D0",
         received=SETUP_MID_SENT),
    # A user client's queue takes some 18 parts of 256 bytes; the kernel refuses a part for
    # which it has no room, and the reader's next read then loses all the queue held. Every
    # part waits for room, for a reader as fast as it can be and for one that sleeps 50 ms
    # after each event, and every byte arrives in order.
    Case("sequencer, 64 KiB to a user client reading as fast as it can",
         ["/Q", "--byte-pause=0", "./big.syx"], "seq:seqreader:0", reader="seqreader",
         received=BIG_SYSEX, seq_reader_pause_ms=0),
    Case("sequencer, 256 KiB to a user client reading as fast as it can",
         ["/Q", "--byte-pause=0", "./huge.syx"], "seq:seqreader:0", reader="seqreader",
         received=HUGE_SYSEX, seq_reader_pause_ms=0),
    Case("sequencer, 64 KiB to a user client that sleeps 50 ms after each event",
         ["/V", "--byte-pause=0", "./big.syx"], "seq:seqreader:0", reader="seqreader",
         received=BIG_SYSEX, seq_reader_pause_ms=50,
         out_has=("seq:seqreader:0 made Kelvane wait ",)),
    Case("sequencer, 256 KiB to a user client that sleeps 50 ms after each event",
         ["/Q", "--byte-pause=0", "./huge.syx"], "seq:seqreader:0", reader="seqreader",
         received=HUGE_SYSEX, seq_reader_pause_ms=50),
    # The target's client ends 1 s into a run of 4.5 s: the run ends there.
    Case("sequencer target that goes away", ["/Q", hex_text(h("90 3C 40 80 3C 00") * 75)],
         "seq:aseqdump:0", status=1,
         err='ERROR: cannot write output "seq:aseqdump:0": the port went away\n' + WAY_OUT,
         setup="aseqdump >/dev/null 2>&1 &\ndumper=$!\nusleep 500000\n"
               "(usleep 1000000; kill $dumper) &",
         teardown="wait $dumper"),
]

# Listening: the guest tool answers as an XG synthesizer on midiC0D1, whose client is connected
# both ways with 0-0's (midiC0D0 is hw:0,0); midiC0D2 (hw:0,2) has nobody behind it.
# Answers come well within it even from a guest slowed by a loaded host.
ANSWER_TIME = "--timeout=3000"
LISTEN = "aconnect $VIRMIDI_0_1:0 $VIRMIDI_0_0:0\nstart_responder"
IDENTITY = "Identity: manufacturer 43 (Yamaha), family 00 44, model 21 02, version 01 00 00 7F\n"
DUMP = "F0 43 00 4C 00 04 08 00 00 10 20 30 40 54 F7"  # the block at 08 00 00, four bytes
INJECTED = h("F0 43 10 4C 02 01 00 01 00 F7 90 3C 40")  # from a client that is not the target
FROM_TARGET = h("C0 05")
PANEL = h("F0 43 10 4C 02 01 00 01 01 F7 F0 43 10 4C 08 00 0B 50 F7")  # R_TYPE, P_VOLUME
CASES += [
    Case("listening: identity through hw:", [ANSWER_TIME, "--identify"], "hw:0,0",
         setup=LISTEN, out_has=(IDENTITY,)),
    Case("listening: a setting read back through hw:",
         [ANSWER_TIME, "R_TYPE=HALL2", "XG_REQUEST=020100"], "hw:0,0",
         out_has=("Received REVERB TYPE=HALL2\n",)),
    Case("listening: a setting read back through seq:",
         [ANSWER_TIME, "R_TYPE=ROOM1", "XG_REQUEST=020100"], "seq:{VIRMIDI_0_1}:0",
         out_has=("Received REVERB TYPE=ROOM1\n",)),
    Case("listening: identity and a dump through seq:",
         [ANSWER_TIME, "--identify", "--receive=/tmp/seq.syx", "XG_DUMP=080000"],
         "seq:{VIRMIDI_0_1}:0", out_has=(IDENTITY, "Received " + DUMP + "\n")),
    Case("listening: a dump saved", [ANSWER_TIME, "--receive=/tmp/state.syx", "XG_DUMP=080000"],
         "hw:0,0", out_has=("Received " + DUMP + "\n",)),
    Case("listening: the memory changed",
         [ANSWER_TIME, "F0 43 10 4C 08 00 00 05 F7", "XG_REQUEST=080000"], "hw:0,0",
         out_has=("Received XG PARAMETER 080000=0520\n",)),
    Case("listening: the saved dump restores it",
         [ANSWER_TIME, "/tmp/state.syx", "XG_REQUEST=080000"], "hw:0,0",
         out_has=("Received XG PARAMETER 080000=1020\n",), teardown="stop_responder"),
    # Another client (0-2) sends to Kelvane's input port while it receives from 0-1: only
    # what the target sends reaches the receive file.
    Case("listening: only the target's events are received",
         [ANSWER_TIME, "--receive=/tmp/injected.syx", "MODE=XG"], "seq:{VIRMIDI_0_1}:0",
         setup="(while ! aconnect -l | grep -q \"'Kelvane'\"; do usleep 10000; done\n"
               " usleep 200000\n aconnect $VIRMIDI_0_2:0 $(client Kelvane):1\n"
               " printf '%s' >/dev/snd/midiC0D2\n usleep 100000\n"
               " printf '%s' >/dev/snd/midiC0D1) &\ninjector=$!"
               % (octal(INJECTED), octal(FROM_TARGET)),
         teardown="wait $injector", file="/tmp/injected.syx", file_bytes=FROM_TARGET),
    # A panel recorder: a burst of parameter changes, as a front panel sends them, printed as
    # they come and written as a script; the break is the run's expected end (status 0), and
    # the script sends the same again.
    Case("listening: a front panel recorded until a break",
         ["--monitor", "--receive=/tmp/panel.cfg"], "hw:0,0",
         setup="rm -f /tmp/break_out\n(while ! grep -q \"MPU-401 ready\" /tmp/break_out "
               "2>/dev/null; do usleep 10000; done\n printf '%s' >/dev/snd/midiC0D1) &\n"
               "panel=$!" % octal(PANEL),
         background_break=True, break_after_us=1000000, teardown="wait $panel",
         out_has=("Received REVERB TYPE=HALL2\n",), file="/tmp/panel.cfg",
         file_bytes=b"// /tmp/panel.cfg: what was received, as a script by kelvane\n"
                    b"// kelvane NAME\nR_TYPE=HALL2\nP_VOLUME=0=50\n// 19 bytes received\n"),
    Case("listening: the recorded panel set again", ["/tmp/panel.cfg"], "hw:0,0",
         reader="/dev/snd/midiC0D1", received=PANEL),
    Case("listening: nobody answers", ["--timeout=200", "XG_REQUEST=020100"], "hw:0,2",
         status=3, err="WARNING: No answer to XG_REQUEST=020100 within 200 ms\n"),
    Case("listening: a break while an answer is waited for",
         ["--timeout=30000", "XG_REQUEST=020100"], "hw:0,2", status=255,
         background_break=True),
]

LIST_COMMAND = "/bin/kelvane /L"


def report_functions(run_timeout_s):
    """The guest's side of the report that parse_report reads, as shell functions: `report
    NAME FILE` sends a file, `run COMMAND...` runs one and sends its status, its standard
    output and its standard error."""
    return r"""report() {  # name file
  echo "$1 $(base64 -w 0 $2)" >&3
}
run() {  # RUN_TIMEOUT=S before the command gives it longer
  case "$1" in RUN_TIMEOUT=*) limit=${1#RUN_TIMEOUT=}; shift;; *) limit=%d;; esac
  timeout $limit "$@" </dev/null >/tmp/out 2>/tmp/err
  echo "run $?" >&3
  report out /tmp/out
  report err /tmp/err
}""" % run_timeout_s


def responder_functions(guest_tool, device):
    """`start_responder` and `stop_responder` as shell functions: the guest tool answers as an
    XG synthesizer on the raw MIDI `device` in between, its errors in /tmp/responder_err."""
    return r"""start_responder() {  # once it sleeps in its first read, nothing sent to it is lost
  %s respond %s 2>/tmp/responder_err &
  responder=$!
  while [ "$(cut -d ' ' -f 3 /proc/$responder/stat 2>/dev/null)" != S ]; do usleep 10000; done
  usleep 200000
}
stop_responder() {
  kill $responder
  wait $responder
}""" % (guest_tool, device)


INIT = r"""#!/bin/busybox sh
# The emulated PC's init: loads the sound modules, finds the sequencer clients by name, runs
# the cases and reports each on the second serial port, then ends the machine.
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t devtmpfs dev /dev
mount -t proc proc /proc
exec 3>/dev/ttyS1
for module in $(cat /modules.order); do
  insmod /modules/$module.ko $(cat /modules/$module.parameters 2>/dev/null) ||
    { echo "insmod $module failed" >&3; dmesg | tail -3 >&3; }
done
%(report_functions)s
client() {  # the number of the sequencer client of that name
  aconnect -l | sed -n "s/^client \([0-9]*\): '$1' .*/\1/p"
}
# The reader must sleep in its read before anything is sent.
start_reader() {  # device count
  /bin/guest_tool read $1 $2 %(read_timeout)d >/tmp/received 2>/tmp/reader_err &
  reader=$!
  while [ "$(cut -d ' ' -f 3 /proc/$reader/stat 2>/dev/null)" != S ]; do usleep 10000; done
  usleep 200000
}
start_seq_reader() {  # name count pause_ms: a user client that reads as it is told
  /bin/guest_tool seq-read "$1" $2 %(slow_read_timeout)d $3 >/tmp/received 2>/tmp/reader_err &
  reader=$!
  while [ "$(cut -d ' ' -f 3 /proc/$reader/stat 2>/dev/null)" != S ]; do usleep 10000; done
  usleep 200000
}
%(responder_functions)s
finish_reader() {
  wait $reader
  echo "reader $?" >&3
  report bytes /tmp/received
  report reader_err /tmp/reader_err
}
VIRMIDI_0_0=$(client 'Virtual Raw MIDI 0-0')
VIRMIDI_0_1=$(client 'Virtual Raw MIDI 0-1')
VIRMIDI_0_2=$(client 'Virtual Raw MIDI 0-2')
VIRMIDI_0_3=$(client 'Virtual Raw MIDI 0-3')
MIDI_THROUGH=$(client 'Midi Through')
export VIRMIDI_0_0 VIRMIDI_0_1 VIRMIDI_0_2 VIRMIDI_0_3 MIDI_THROUGH
echo "clients VIRMIDI_0_0=$VIRMIDI_0_0 VIRMIDI_0_1=$VIRMIDI_0_1 VIRMIDI_0_2=$VIRMIDI_0_2" \
  "VIRMIDI_0_3=$VIRMIDI_0_3 MIDI_THROUGH=$MIDI_THROUGH" >&3
. /runs.sh
echo done >&3
printf '\%(done)03o' | dd of=/dev/port bs=1 seek=%(exit_port)d count=1 2>/dev/null
poweroff -f
""" % {"report_functions": report_functions(RUN_TIMEOUT_S),
       "responder_functions": responder_functions("/bin/guest_tool", "/dev/snd/midiC0D1"),
       "read_timeout": READ_TIMEOUT_S,
       "slow_read_timeout": SLOW_READ_TIMEOUT_S,
       "done": GUEST_DONE, "exit_port": 0xF4}


def shell_output(case):
    """KELVANE_OUTPUT in the guest: "{NAME}" becomes the client number found there."""
    return re.sub(r"\{(\w+)\}", r"${\1}", case.output)


def case_script(case):
    lines = []
    if case.setup:
        lines.append(case.setup)
    if case.seq_reader_pause_ms is not None:
        lines.append("start_seq_reader %s %d %d" % (shlex.quote(case.seq_reader_name),
                                                     len(case.received),
                                                     case.seq_reader_pause_ms))
    elif case.reader:
        lines.append("start_reader %s %d" % (case.reader, len(case.received)))
    command = ("env -i KELVANE_OUTPUT=\"%s\" /bin/kelvane " % shell_output(case)
               + " ".join(shlex.quote(argument) for argument in case.arguments))
    if case.background_break:
        # Once the run sends, a break; the sequencer then holds it in no wait for long. The
        # break is SIGTERM: a background job of a script starts with SIGINT ignored, and
        # kelvane leaves a signal its caller ignores ignored.
        command = ("/bin/sh -c ': >/tmp/break_out; %s >/tmp/break_out & pid=$!; "
                   "while ! grep -q \"MPU-401 ready\" /tmp/break_out; do usleep 10000; done; "
                   "usleep %d; kill -TERM $pid; wait $pid; status=$?; cat /tmp/break_out; "
                   "exit $status'" % (command.replace("'", "'\\''"), case.break_after_us))
    if case.seq_reader_pause_ms:
        command = "RUN_TIMEOUT=%d " % SLOW_RUN_TIMEOUT_S + command
    lines.append("run " + command)
    if case.reader:
        lines.append("finish_reader")
    if case.teardown:
        lines.append(case.teardown)
    if case.file:
        lines.append("report file " + case.file)
    return "\n".join(lines) + "\n"


def runs_script():
    return "".join(case_script(case) for case in CASES) + "run " + LIST_COMMAND + "\n" + \
        "run aconnect -l\nrun amidi -l\n"


def deb_members(deb, wanted):
    """{path: bytes} of the package's files whose path `wanted` accepts."""
    found = {}
    with tempfile.TemporaryFile() as errors:
        dpkg = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE,
                                stderr=errors)
        with tarfile.open(fileobj=dpkg.stdout, mode="r|") as archive:
            for member in archive:
                if member.isfile() and wanted(member.name):
                    found[member.name] = archive.extractfile(member).read()
        dpkg.stdout.close()
        if dpkg.wait() != 0:
            errors.seek(0)
            raise RuntimeError("dpkg-deb %s: %s" % (deb, errors.read().decode().strip()))
    return found


def module_name(path):
    return os.path.basename(path).split(".ko")[0].replace("-", "_")


def module_data(path, data):
    """The module itself: Debian 13 ships them xz-compressed (.ko.xz)."""
    return lzma.decompress(data) if path.endswith(".xz") else data


def module_depends(data):
    match = re.search(rb"(?:^|\0)depends=([^\0]*)\0", data)
    names = match.group(1).decode().split(",") if match else []
    return [name.replace("-", "_") for name in names if name]


def load_order(modules, wanted):
    """The modules `wanted` needs, each after what its depends= names."""
    order, visiting = [], set()

    def visit(name):
        if name in order:
            return
        if name in visiting or name not in modules:
            raise RuntimeError("module %s: missing or in a cycle" % name)
        visiting.add(name)
        for dependency in module_depends(modules[name]):
            visit(dependency)
        order.append(name)

    for name in wanted:
        visit(name)
    return order


def prepare_modules(packages, wanted=MODULES, folders=("/kernel/sound/",)):
    """The modules `wanted` from the kernel package's `folders`, with what they need, and the
    order to load them in; a wanted module that the kernel has built in is left out."""
    deb = find_package(packages, "linux-image-")
    found = deb_members(deb, lambda path: path.endswith("/modules.builtin") or
                        (any(folder in path for folder in folders) and
                         (path.endswith(".ko") or path.endswith(".ko.xz"))))
    builtin = set()
    for path in [path for path in found if path.endswith("/modules.builtin")]:
        builtin.update(module_name(line) for line in found.pop(path).decode().split())
    modules = {module_name(path): module_data(path, data) for path, data in found.items()}
    order = load_order(modules, [name for name in wanted if name not in builtin])
    return {name: modules[name] for name in order}, order


def prepare_alsa_utils(packages):
    deb = find_package(packages, "alsa-utils_")
    tools = ("./usr/bin/amidi", "./usr/bin/aconnect", "./usr/bin/aseqdump")
    found = deb_members(deb, lambda path: path in tools)
    if len(found) != len(tools):
        raise RuntimeError("%s lacks amidi, aconnect or aseqdump" % deb)
    return {os.path.basename(path): data for path, data in found.items()}


def shared_libraries(program):
    """The paths of the loader and of every library `program` loads, as the host has them."""
    listed = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    paths = []
    for line in listed.splitlines():
        match = re.search(r"(?:=> )?(/\S+) \(0x", line)
        if match:
            paths.append(match.group(1))
    return paths


def add_file(archive, directories, path, mode, content):
    """Adds `path` (absolute) with every folder above it."""
    parts = path.strip("/").split("/")
    for i in range(1, len(parts)):
        folder = "/".join(parts[:i])
        if folder not in directories:
            directories.add(folder)
            archive.add(folder, 0o40755)
    archive.add("/".join(parts), mode, content)


def initramfs(busybox, kelvane, guest_tool, modules, order, alsa_utils):
    archive = Cpio()
    directories = set()
    for directory in ["bin", "dev", "proc", "tmp", "modules", "usr", "usr/bin"]:
        directories.add(directory)
        archive.add(directory, 0o41777 if directory == "tmp" else 0o40755)
    archive.add("dev/console", 0o20600, device=(5, 1))
    archive.add("bin/busybox", 0o100755, read(busybox))
    archive.add("bin/kelvane", 0o100755, read(kelvane))
    archive.add("bin/guest_tool", 0o100755, read(guest_tool))
    with tempfile.TemporaryDirectory() as folder:
        libraries = set(shared_libraries(kelvane))
        for name, data in alsa_utils.items():
            archive.add("usr/bin/" + name, 0o100755, data)
            path = os.path.join(folder, name)
            with open(path, "wb") as out:
                out.write(data)
            os.chmod(path, 0o755)
            libraries.update(shared_libraries(path))
    for library in sorted(libraries):
        add_file(archive, directories, library, 0o100755, read(library))
    # Without it the library knows no "default" sequencer and no "hw" control.
    add_file(archive, directories, "/usr/share/alsa/alsa.conf", 0o100644,
             read("/usr/share/alsa/alsa.conf"))
    for name in order:
        archive.add("modules/%s.ko" % name, 0o100644, modules[name])
        if name in MODULE_PARAMETERS:
            archive.add("modules/%s.parameters" % name, 0o100644, MODULE_PARAMETERS[name].encode())
    archive.add("modules.order", 0o100644, ("\n".join(order) + "\n").encode())
    archive.add("init", 0o100755, INIT.encode())
    archive.add("runs.sh", 0o100644, runs_script().encode())
    archive.add("big.syx", 0o100644, BIG_SYSEX)
    archive.add("huge.syx", 0o100644, HUGE_SYSEX)
    archive.add("setup.mid", 0o100644, SETUP_MID)
    return archive.finish()


class StalledLine:
    """The named pipes of QEMU's pipe character device: PATH.in, read by the emulated
    serial port, and PATH.out, written by it, filled here and held full until closed."""

    def __init__(self, path):
        self.path = path
        for suffix in (".in", ".out"):
            os.mkfifo(path + suffix)
        self.held = os.open(path + ".out", os.O_RDWR | os.O_NONBLOCK)
        try:
            while os.write(self.held, bytes(65536)) > 0:
                pass
        except BlockingIOError:
            pass

    def close(self):
        os.close(self.held)


def stalled_line(directory):
    return StalledLine(os.path.join(directory, "stalled"))


def parse_report(text):
    """[(kind, fields)] from the guest's report, and whether it reached its end."""
    entries, done = [], False
    for line in text.splitlines():
        kind, _, rest = line.partition(" ")
        if kind == "done":
            done = True
        elif kind in ("out", "err", "bytes", "reader_err", "file"):
            entries.append((kind, base64.b64decode(rest)))
        elif kind in ("run", "reader"):
            entries.append((kind, int(rest)))
        elif kind == "clients":
            entries.append((kind, dict(field.split("=", 1) for field in rest.split())))
        else:
            entries.append(("note", line))
    return entries, done


class Report:
    def __init__(self, entries):
        self.entries = entries
        self.position = 0

    def take(self, kind):
        while self.position < len(self.entries):
            entry = self.entries[self.position]
            self.position += 1
            if entry[0] == kind:
                return entry[1]
            if entry[0] != "note":
                raise RuntimeError("report: %s where %s was due" % (entry[0], kind))
        raise RuntimeError("report ends where %s was due" % kind)

    def run(self):
        return self.take("run"), self.take("out").decode(errors="replace"), \
            self.take("err").decode(errors="replace")


def squeezed(name):
    return name.replace(" ", "").replace("\t", "").upper()


def expected_list(aconnect, amidi, clients):
    """The list of outputs as amidi -l and aconnect -l show them, in kelvane's form: the raw
    MIDI devices as midi:0 on, each with the sequencer port of its card that has its name,
    then the ports that have no raw device; repeated names numbered."""
    entries = [("port", "MPU-401 at 0x330 through the I/O ports")]
    outputs, notes = [], []  # [name, [addresses], card]
    for line in amidi.splitlines()[1:]:
        match = re.match(r"^(\S+)\s+(hw:(\d+)\S*)\s+(.*)$", line)
        if match and "O" in match.group(1):
            name = re.sub(r" \(\d+ subdevices\)$", "", match.group(4).strip())
            outputs.append([name, [match.group(2)], int(match.group(3))])
    if not outputs:
        notes.append("No raw MIDI devices.")
    client, alone, ports = None, [], 0

    def end_client():
        if len(alone) == 1:
            alone[0][0] = client[1]
        outputs.extend(alone)
        alone.clear()

    for line in aconnect.splitlines():
        match = re.match(r"^client (\d+): '(.*)' \[(.*)\]", line)
        if match:
            if client:
                end_client()
            card = re.search(r"card=(\d+)", match.group(3))
            client = (int(match.group(1)), match.group(2).rstrip(),
                      int(card.group(1)) if card else -1)
            continue
        match = re.match(r"^    (\d+) '(.*)'$", line)
        if match and client and client[0] != 0:
            ports += 1
            port_name, address = match.group(2).rstrip(), "seq:%d:%s" % (client[0], match.group(1))
            pair = next((output for output in outputs if client[2] >= 0 and output[2] == client[2]
                         and len(output[1]) == 1 and output[1][0].startswith("hw:")
                         and squeezed(output[0]) == squeezed(port_name)), None)
            if pair:
                pair[1].append(address)
            else:
                alone.append(["%s / %s" % (client[1], port_name), [address], -1])
    if client:
        end_client()
    if not ports:
        notes.append("No sequencer ports.")
    seen = {}
    for number, (name, addresses, _) in enumerate(outputs):
        seen[squeezed(name)] = seen.get(squeezed(name), 0) + 1
        shown = name + (" #%d" % seen[squeezed(name)] if seen[squeezed(name)] > 1 else "")
        entries.append(("midi:%d" % number, "%s  (%s)" % (shown, ", ".join(addresses))))
    entries += [("", note) for note in notes]
    width = max(len(name) for name, _ in entries)
    lines = ["  " + (name.ljust(width + 2) if name else "") + text for name, text in entries]
    return BANNER + "Outputs:\n" + "".join(line + "\n" for line in lines) + CAPTURE_FORMS


def check(entries, failures):
    report = Report(entries)
    clients = report.take("clients")
    for name in ("VIRMIDI_0_0", "VIRMIDI_0_1", "VIRMIDI_0_2", "VIRMIDI_0_3", "MIDI_THROUGH"):
        if not clients.get(name):
            failures.append("no sequencer client %s in the guest: %r" % (name, clients))
            return
    for case in CASES:
        what = "%s (KELVANE_OUTPUT=%s): " % (case.name, case.output.format(**clients))
        status, out, err = report.run()
        compare(failures, what + "exit status", case.status, status)
        if case.out is not None:
            compare(failures, what + "standard output", case.out.format(**clients), out)
        elif case.background_break:
            start = BANNER + "Using output %s.\n" % case.output.format(**clients) + READY
            compare(failures, what + "standard output begins", start, out[:len(start)])
        for text in case.out_has:
            if text not in out:
                failures.append(what + "standard output lacks %r:\n%s" % (text, out))
        compare(failures, what + "standard error", case.err.format(**clients), err)
        if case.reader:
            reader_status = report.take("reader")
            received = report.take("bytes")
            reader_err = report.take("reader_err").decode(errors="replace")
            compare(failures, what + "reader's status", 0, reader_status)
            compare(failures, what + "reader's errors", "", reader_err)
            if len(case.received) > 1024 and received != case.received:
                same = next((i for i, (a, b) in enumerate(zip(case.received, received)) if a != b),
                            min(len(received), len(case.received)))
                failures.append(what + "bytes out of %s: %d came of %d, the first %d right"
                                % (case.reader, len(received), len(case.received), same))
            else:
                compare(failures, what + "bytes out of " + case.reader, case.received.hex(" "),
                        received.hex(" "))
        if case.file:
            compare(failures, what + "bytes in " + case.file, case.file_bytes.hex(" "),
                    report.take("file").hex(" "))
    listed = report.run()
    aconnect = report.run()
    amidi = report.run()
    compare(failures, "list of outputs: exit status", 0, listed[0])
    compare(failures, "list of outputs", expected_list(aconnect[1], amidi[1], clients), listed[1])
    compare(failures, "list of outputs: standard error", "", listed[2])


def main():
    options = parse_options(__doc__, "dynamically linked kelvane")

    def steps():
        qemu = find_qemu()
        if not os.path.exists("/usr/share/alsa/alsa.conf"):
            raise Skip("/usr/share/alsa/alsa.conf is missing (Debian package libasound2-data)")
        os.makedirs(options.work, exist_ok=True)
        return (qemu, prepare_kernel(options.packages, options.work),
                prepare_busybox(options.packages, options.work),
                prepare_alsa_utils(options.packages), prepare_modules(options.packages))

    prepared, status = prepare(steps)
    if prepared is None:
        return status
    qemu, vmlinux, busybox, alsa_utils, (modules, order) = prepared
    directory = os.path.join(options.work, "alsa")
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    initrd = os.path.join(directory, "initramfs.cpio")
    with open(initrd, "wb") as out:
        out.write(initramfs(busybox, options.kelvane, options.guest_tool, modules, order,
                            alsa_utils))
    failures = []
    command = qemu_command(qemu, vmlinux, initrd, directory, memory="512M")
    stalled = stalled_line(directory)
    command[command.index("-append") + 1] += " 8250.nr_uarts=2 pnpacpi=off"
    command += ["-chardev", "pipe,id=stalled,path=" + stalled.path,
                "-device", "isa-serial,chardev=stalled,iobase=0x%X,irq=%d"
                % (STALLED_UART["iobase"], STALLED_UART["irq"])]
    try:
        qemu_status, qemu_output = run_qemu(command, BOOT_TIMEOUT_S)
    finally:
        stalled.close()
    entries, done = parse_report(read(os.path.join(directory, "report.log")).decode())
    if qemu_status != (GUEST_DONE << 1) | 1 or not done:
        failures.append(unfinished(directory, qemu_status, qemu_output))
    for kind, note in entries:
        if kind == "note":
            failures.append("guest: " + note)
    try:
        check(entries, failures)
    except RuntimeError as error:
        failures.append(str(error))
    for failure in failures:
        print("  " + failure.replace("\n", "\n  "))
    print("alsa test: %d cases and the list, %s" % (len(CASES), "FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
