#!/usr/bin/env python3
"""The port output on a real kernel: boots Debian's stock kernel under QEMU (software
emulation) and runs the statically linked kelvane inside it against emulated registers.

Each MPU-401 register is one isa-debugcon device: what the guest writes to it lands in a host
file, and every read returns the device's readback value, fixed for the whole boot. So each
boot stands for one status situation, and several runs of the program share it; the bytes a
boot's runs write are compared, in order, with the concatenation of what each run must send.
An address with no device reads 0xFF. The guest reports every run's exit status, standard
output and standard error on its second serial port and ends the machine through
isa-debug-exit.

Exit status: 0 passed, 1 failed, 77 skipped (no QEMU or no kernel package), unless
KELVANE_REQUIRE_HARDWARE_TEST=1, which turns a skip into a failure.
"""

import argparse
import base64
import concurrent.futures
import dataclasses
import difflib
import glob
import lzma
import os
import shlex
import shutil
import subprocess
import sys
import tarfile
import tempfile

SKIP = 77
BOOT_TIMEOUT_S = 180
RUN_TIMEOUT_S = 60  # inside the guest, for each run
GUEST_DONE = 0x10  # written to isa-debug-exit; QEMU then exits with (value << 1) | 1
USER = (1000, 1000)

CAP_DAC_READ_SEARCH = 2
CAP_SYS_RAWIO = 17

BANNER = "--- Kelvane --- \n-- by Brimwold -- \n-  version 20120902  -\n"
READY = "MPU-401 ready.\n"
XG_ON = bytes.fromhex("F0 43 10 4C 00 00 7E 00 F7")
GM_ON = bytes.fromhex("F0 7E 7F 09 01 F7")
RESET_COMMANDS = bytes([0xFF, 0x3F])
SENDING_XG = "Sending XG SYSTEM ON..." + "." * len(XG_ON) + "\n"
SENDING_GM = "Sending F07E7F0901F7..." + "." * len(GM_ON) + "\n"
NO_ACK_WARNING = "WARNING: No response from MPU-401 (possibly clone card?)\n"
# The warning goes to standard error; standard output keeps the dots and the line break.
RESET_NO_ACK = "Resetting MPU-401..." + "." * 11 + "\nEnabling UART mode...\n"
RESET_ACK = "Resetting MPU-401...\nEnabling UART mode...\n"
WAY_OUT = "Choose an output with /O=NAME: kelvane --list shows them, /O=setup.syx captures to a file.\n"
NOT_READY = "ERROR: MPU-401 not ready!\n" + WAY_OUT
ROOT_ONLY = "/scripts/root-only.cfg"
READING_ROOT_ONLY = "Reading file " + ROOT_ONLY + ".\n"
ROOT_ONLY_DENIED = "Runtime error 013 at " + ROOT_ONLY + ": Permission denied.\n"


def port_line(base):
    return "Using port 0x%X.\n" % base


# Verbose runs; root in the guest is granted real-time priority for the pauses.
PAUSES = ("Pauses: 10 ms after each byte, 0 ms after each message.\n"
          "Device number: 0 (XG and GS messages carry 10).\n"
          "Pacing: real-time priority 50.\n")


def started(base=0x330):
    """What a run prints up to the ready line at `base`."""
    return BANNER + port_line(base) + READY


@dataclasses.dataclass
class Run:
    """One command in the guest and everything it must show and send."""

    command: list
    out: str = ""
    err: str = ""
    status: int = 0
    env: dict = dataclasses.field(default_factory=dict)
    user: bool = False  # as user 1000 instead of root
    at: int = 0x330  # the interface that receives `data` and `commands`
    data: bytes = b""
    commands: bytes = b""

    def shell(self):
        words = ["env", "-i"] + ["%s=%s" % item for item in sorted(self.env.items())]
        if self.user:
            words += ["/bin/guest_tool", "run-as", str(USER[0]), str(USER[1])]
        return "run " + " ".join(shlex.quote(word) for word in words + self.command)

    def label(self):
        prefix = "".join("%s=%s " % item for item in sorted(self.env.items()))
        return ("user: " if self.user else "root: ") + prefix + " ".join(self.command)


@dataclasses.dataclass
class Interface:
    """Two isa-debugcon devices: the data register at `base`, status/command at `base` + 1."""

    base: int
    status: int
    data: int = 0x00


@dataclasses.dataclass
class Boot:
    key: str  # the name of its folder of boot files
    name: str
    interfaces: list
    runs: list


def setup(script):
    """A root shell step that must succeed silently."""
    return Run(["/bin/sh", "-c", script])


def kelvane(*arguments, program="/bin/kelvane", **fields):
    return Run([program] + list(arguments), **fields)


BOOTS = [
    Boot(
        "ready",
        "ready, no acknowledge",
        [Interface(0x330, status=0x80)],
        [
            kelvane("MODE=XG", out=started() + SENDING_XG + "\n", data=XG_ON),
            kelvane("--timeout=100", "XG_REQUEST=020100",
                    out=started() + "Sending XG PARAMETER REQUEST=020100..." + "." * 8 + "\n\n",
                    err="WARNING: No answer to XG_REQUEST=020100 within 100 ms\n", status=3,
                    data=bytes.fromhex("F0 43 30 4C 02 01 00 F7")),
            kelvane("MPU_RESET", out=started() + RESET_NO_ACK + "\n", err=NO_ACK_WARNING,
                    commands=RESET_COMMANDS),
            kelvane(
                "/V", "F0", "7E", "7F", "09", "01", "F7",
                out=BANNER + port_line(0x330) + PAUSES + READY
                + "Sending F07E7F0901F7... F0 7E 7F 09 01 F7\n\n",
                data=GM_ON,
            ),
            kelvane(
                "/Q", "MODE=XG", "MPU_RESET",
                out=BANNER + "." + "." * 11 + ".\n",
                err=NO_ACK_WARNING,
                data=XG_ON,
                commands=RESET_COMMANDS,
            ),
        ],
    ),
    Boot(
        "acknowledge",
        "acknowledge at once",
        [Interface(0x330, status=0x00, data=0xFE)],
        [
            kelvane(
                "MPU_RESET", "MODE=XG",
                out=started() + RESET_ACK + SENDING_XG + "\n",
                data=XG_ON,
                commands=RESET_COMMANDS,
            ),
            kelvane("/Q", "MPU_RESET", out=BANNER + ".\n", commands=RESET_COMMANDS),
            # Listening: the data register always holds FE, as a line of active sensing:
            # no identity reply comes, and receiving ends once nothing else has come.
            kelvane("--identify", "--timeout=100",
                    out=started() + "Sending IDENTITY REQUEST..." + "." * 6 + "\n",
                    err="ERROR: no answer from MPU-401 at 0x330 within 100 ms\n", status=1,
                    data=bytes.fromhex("F0 7E 7F 06 01 F7")),
            kelvane("--receive=/tmp/heard.syx", "--timeout=100", "MODE=XG",
                    out=started() + SENDING_XG + "\n", data=XG_ON),
        ],
    ),
    Boot(
        "addresses",
        "no interface at the address, and other base addresses",
        # 0x331 reads 0xFF as an empty address does, but its writes are recorded.
        [Interface(0x330, status=0xFF), Interface(0x300, status=0x80)],
        [
            kelvane("MODE=XG", out=BANNER + port_line(0x330), err=NOT_READY, status=1),
            kelvane("/P=220", "MODE=XG", out=BANNER + port_line(0x220), err=NOT_READY, status=1),
            kelvane("/P=300", "MODE=XG", out=started(0x300) + SENDING_XG + "\n", at=0x300,
                    data=XG_ON),
            kelvane("MPU_RESET", env={"MPU": "300"}, out=started(0x300) + RESET_NO_ACK + "\n",
                    err=NO_ACK_WARNING,
                    at=0x300, commands=RESET_COMMANDS),
            kelvane("F0", "7E", "7F", "09", "01", "F7", env={"BLASTER": "A220 I5 D1 P300 T6"},
                    out=started(0x300) + SENDING_GM + "\n", at=0x300, data=GM_ON),
            kelvane("/p=300", "MODE=XG", env={"MPU": "220"}, out=started(0x300) + SENDING_XG + "\n",
                    at=0x300, data=XG_ON),
        ],
    ),
    Boot(
        "privileges",
        "privileges",
        [Interface(0x330, status=0x80)],
        [
            setup(
                "cp /bin/kelvane /bin/kelvane-setuid && chmod 4755 /bin/kelvane-setuid"
                " && cp /bin/kelvane /bin/kelvane-caps"
                " && /bin/guest_tool setcap /bin/kelvane-caps %d %d"
                " && mkdir /caps && cp /bin/busybox /caps/cat"
                " && /bin/guest_tool setcap /caps/cat %d"
                " && mkdir /scripts && echo 'F0 7E 7F 09 01 F7' > %s && chmod 600 %s"
                % (CAP_SYS_RAWIO, CAP_DAC_READ_SEARCH, CAP_DAC_READ_SEARCH, ROOT_ONLY, ROOT_ONLY)
            ),
            Run(["/bin/id"], user=True, out="uid=1000 gid=1000\n"),
            # Without privilege the ports stay closed.
            kelvane("MODE=XG", user=True, status=1, out=BANNER + port_line(0x330),
                    err="ERROR: cannot access I/O ports 0x330 and 0x331: Operation not permitted\n"
                    + WAY_OUT),
            # Setuid root: port access, then the user's own rights for the script.
            kelvane("MODE=XG", program="/bin/kelvane-setuid", user=True,
                    out=started() + SENDING_XG + "\n", data=XG_ON),
            kelvane(ROOT_ONLY, program="/bin/kelvane-setuid", user=True, status=13,
                    out=started() + READING_ROOT_ONLY, err=ROOT_ONLY_DENIED),
            # File capabilities; CAP_DAC_READ_SEARCH would read the script if it were kept.
            Run(["/caps/cat", ROOT_ONLY], user=True, out="F0 7E 7F 09 01 F7\n"),
            kelvane("MODE=XG", program="/bin/kelvane-caps", user=True,
                    out=started() + SENDING_XG + "\n", data=XG_ON),
            kelvane(ROOT_ONLY, program="/bin/kelvane-caps", user=True, status=13,
                    out=started() + READING_ROOT_ONLY, err=ROOT_ONLY_DENIED),
            # Root reads it.
            kelvane(ROOT_ONLY, out=started() + READING_ROOT_ONLY + SENDING_GM + "\n", data=GM_ON),
            # A capture needs no privilege: it is opened as the user.
            kelvane(ROOT_ONLY, program="/bin/kelvane-setuid", user=True, status=13,
                    env={"KELVANE_OUTPUT": "/tmp/user.syx"},
                    out=BANNER + "Using output /tmp/user.syx.\n" + READY + READING_ROOT_ONLY,
                    err=ROOT_ONLY_DENIED),
            Run(["/bin/stat", "-c", "%u:%g %s", "/tmp/user.syx"], out="1000:1000 0\n"),
        ],
    ),
]

INIT = r"""#!/bin/busybox sh
# The emulated PC's init: runs /runs.sh, reports every run on the second serial port, and
# ends the machine through isa-debug-exit.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t devtmpfs dev /dev
exec 3>/dev/ttyS1
run() {
  timeout %(timeout)d "$@" </dev/null >/tmp/out 2>/tmp/err
  echo "run $?" >&3
  echo "out $(base64 -w 0 /tmp/out)" >&3
  echo "err $(base64 -w 0 /tmp/err)" >&3
}
. /runs.sh
echo done >&3
printf '\%(done)03o' | dd of=/dev/port bs=1 seek=%(exit_port)d count=1 2>/dev/null
poweroff -f
""" % {"timeout": RUN_TIMEOUT_S, "done": GUEST_DONE, "exit_port": 0xF4}


class Skip(Exception):
    pass


class Cpio:
    """A newc archive for the initramfs, built without a cpio program and without root."""

    def __init__(self):
        self.data = bytearray()
        self.inode = 1

    def add(self, name, mode, content=b"", device=(0, 0)):
        name_bytes = name.encode() + b"\0"
        fields = [self.inode, mode, 0, 0, 1, 0, len(content), 0, 0, device[0], device[1],
                  len(name_bytes), 0]
        self.inode += 1
        self.data += b"070701" + "".join("%08X" % field for field in fields).encode()
        self.data += name_bytes
        self._pad()
        self.data += content
        self._pad()

    def _pad(self):
        self.data += b"\0" * (-len(self.data) % 4)

    def finish(self):
        self.add("TRAILER!!!", 0)
        return bytes(self.data)


def find_package(directory, prefix):
    found = sorted(glob.glob(os.path.join(directory, prefix + "*.deb")))
    if not found:
        raise Skip("no %s*.deb in %s (tests/hardware/fetch_packages.sh %s fetches it)"
                   % (prefix, directory, directory))
    return found[-1]


def unpack_member(deb, wanted, destination):
    """Writes the one file of the package whose path starts with `wanted` to `destination`."""
    # dpkg-deb's complaint about the pipe closed early is kept out of sight; it matters only
    # when the file was not found.
    with tempfile.TemporaryFile() as errors:
        dpkg = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE,
                                stderr=errors)
        try:
            with tarfile.open(fileobj=dpkg.stdout, mode="r|") as archive:
                for member in archive:
                    if member.isfile() and member.name.startswith(wanted):
                        with open(destination, "wb") as out:
                            shutil.copyfileobj(archive.extractfile(member), out)
                        return
        finally:
            dpkg.stdout.close()
            dpkg.wait()
        errors.seek(0)
        raise RuntimeError("%s holds no %s %s" % (deb, wanted, errors.read().decode().strip()))


def zstd_decompress(data):
    """What the zstd frame at the start of `data` holds (Debian 13's kernels); the zstd tool
    does it, as python has no zstd module yet. The bytes after the frame are no frame, which
    the tool reports after writing what it decompressed."""
    if shutil.which("zstd") is None:
        raise Skip("the kernel is zstd-compressed and zstd is not installed")
    run = subprocess.run(["zstd", "-dc"], input=data, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    return run.stdout


def extract_vmlinux(vmlinuz):
    """The uncompressed kernel inside a bzImage (an xz stream up to Debian 12, zstd from 13),
    which QEMU boots through PVH."""
    image = open(vmlinuz, "rb").read()
    for magic, decompress in ((b"\xfd7zXZ\x00", xz_decompress),
                              (b"\x28\xb5\x2f\xfd", zstd_decompress)):
        offset = image.find(magic)
        while offset >= 0:
            kernel = decompress(image[offset:])
            if kernel and kernel.startswith(b"\x7fELF"):
                return kernel
            offset = image.find(magic, offset + 1)
    raise RuntimeError("no xz- or zstd-compressed ELF kernel in " + vmlinuz)


def xz_decompress(data):
    try:
        return lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data)
    except lzma.LZMAError:
        return None


def prepare_kernel(packages, work):
    deb = find_package(packages, "linux-image-")
    vmlinux = os.path.join(work, os.path.basename(deb) + ".vmlinux")
    if not os.path.exists(vmlinux):
        vmlinuz = os.path.join(work, "vmlinuz")
        unpack_member(deb, "./boot/vmlinuz-", vmlinuz)
        with open(vmlinux + ".part", "wb") as out:
            out.write(extract_vmlinux(vmlinuz))
        os.replace(vmlinux + ".part", vmlinux)
        os.remove(vmlinuz)
    return vmlinux


def prepare_busybox(packages, work):
    deb = find_package(packages, "busybox-static_")
    busybox = os.path.join(work, os.path.basename(deb) + ".busybox")
    if not os.path.exists(busybox):
        # ./bin/busybox up to Debian 12, ./usr/bin/busybox from 13 on (merged /usr).
        try:
            unpack_member(deb, "./bin/busybox", busybox + ".part")
        except RuntimeError:
            unpack_member(deb, "./usr/bin/busybox", busybox + ".part")
        os.replace(busybox + ".part", busybox)
    return busybox


def read(path):
    with open(path, "rb") as f:
        return f.read()


def initramfs(boot, busybox, programs):
    archive = Cpio()
    for directory in ["bin", "dev", "proc", "tmp"]:
        archive.add(directory, 0o41777 if directory == "tmp" else 0o40755)
    archive.add("dev/console", 0o20600, device=(5, 1))
    archive.add("bin/busybox", 0o100755, read(busybox))
    for name, path in programs.items():
        archive.add("bin/" + name, 0o100755, read(path))
    archive.add("init", 0o100755, INIT.encode())
    runs = "".join(run.shell() + "\n" for run in boot.runs)
    archive.add("runs.sh", 0o100644, runs.encode())
    return archive.finish()


def register_files(directory, interface):
    return (os.path.join(directory, "data-%X.bin" % interface.base),
            os.path.join(directory, "command-%X.bin" % (interface.base + 1)))


def qemu_command(qemu, vmlinux, initrd, directory, interfaces=(), memory="256M", cpu=None,
                 kernel_options=""):
    """The emulated PC: the kernel's log and the guest's report on two serial ports, an exit
    port for the guest's status, and each interface's two registers as files. `cpu` is QEMU's
    -cpu model (its default when None); `kernel_options` go after the usual ones."""
    command = [
        qemu, "-machine", "pc", "-accel", "tcg", "-m", memory, "-smp", "1",
        "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
        "-kernel", vmlinux, "-initrd", initrd,
        "-append", ("console=ttyS0 quiet panic=-1 " + kernel_options).strip(),
        "-serial", "file:" + os.path.join(directory, "kernel.log"),
        "-serial", "file:" + os.path.join(directory, "report.log"),
        "-device", "isa-debug-exit,iobase=0xf4,iosize=1",
    ]
    if cpu:
        command += ["-cpu", cpu]
    for interface in interfaces:
        data_file, command_file = register_files(directory, interface)
        for port, path, readback in [(interface.base, data_file, interface.data),
                                     (interface.base + 1, command_file, interface.status)]:
            chardev = "reg%X" % port
            command += ["-chardev", "file,id=%s,path=%s" % (chardev, path),
                        "-device", "isa-debugcon,iobase=0x%X,chardev=%s,readback=0x%X"
                        % (port, chardev, readback)]
    return command


def parse_report(text):
    """[(status, out, err)] from the guest's report, and whether it reached its end."""
    results, lines = [], text.splitlines()
    i = 0
    while i + 2 < len(lines) and lines[i].startswith("run "):
        status = int(lines[i].split()[1])
        out = base64.b64decode(lines[i + 1][4:]).decode(errors="replace")
        err = base64.b64decode(lines[i + 2][4:]).decode(errors="replace")
        results.append((status, out, err))
        i += 3
    return results, i < len(lines) and lines[i] == "done"


def compare(failures, what, expected, actual):
    if expected == actual:
        return
    message = "%s differs:\n  expected %r\n  actual   %r" % (what, expected, actual)
    if isinstance(expected, str) and "\n" in expected + actual:
        diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                    "expected", "actual")
        message += "\n" + "".join("    " + line for line in diff)
    failures.append(message)


def run_qemu(command, timeout_s):
    """Boots the guest: (QEMU's exit status, or None when it was killed, and what it printed)."""
    try:
        finished = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=timeout_s)
        return finished.returncode, finished.stdout + finished.stderr
    except subprocess.TimeoutExpired:
        return None, b"(killed after %d s)" % timeout_s


def unfinished(directory, qemu_status, qemu_output):
    """The failure of a guest that did not finish: QEMU's status and words, the kernel log's end."""
    log = read(os.path.join(directory, "kernel.log")).decode(errors="replace")
    return ("the guest did not finish (QEMU status %s): %s\n  kernel log ends:\n%s"
            % (qemu_status, qemu_output.decode(errors="replace").strip(),
               "".join("    " + line + "\n" for line in log.splitlines()[-25:])))


def run_boot(boot, qemu, vmlinux, busybox, programs, work):
    directory = os.path.join(work, boot.key)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    initrd = os.path.join(directory, "initramfs.cpio")
    with open(initrd, "wb") as out:
        out.write(initramfs(boot, busybox, programs))
    failures = []
    qemu_status, qemu_output = run_qemu(
        qemu_command(qemu, vmlinux, initrd, directory, boot.interfaces), BOOT_TIMEOUT_S)
    results, done = parse_report(read(os.path.join(directory, "report.log")).decode())
    if qemu_status != (GUEST_DONE << 1) | 1 or not done:
        failures.append(unfinished(directory, qemu_status, qemu_output))
    for index, run in enumerate(boot.runs):
        if index >= len(results):
            failures.append("run %d (%s): no report" % (index + 1, run.label()))
            continue
        status, out, err = results[index]
        what = "run %d (%s): " % (index + 1, run.label())
        compare(failures, what + "exit status", run.status, status)
        compare(failures, what + "standard output", run.out, out)
        compare(failures, what + "standard error", run.err, err)
    for interface in boot.interfaces:
        for path, field in zip(register_files(directory, interface), ["data", "commands"]):
            expected = b"".join(getattr(run, field) for run in boot.runs
                                if run.at == interface.base)
            written = read(path) if os.path.exists(path) else b""
            compare(failures, "bytes written to %s" % os.path.basename(path), expected.hex(" "),
                    written.hex(" "))
    return failures


def parse_options(doc, kelvane_help):
    """The command line of both QEMU tests."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--kelvane", required=True, help=kelvane_help)
    parser.add_argument("--guest-tool", required=True, help="statically linked guest_tool")
    parser.add_argument("--packages", required=True, help="folder of the fetched .deb files")
    parser.add_argument("--work", required=True, help="folder for unpacked and boot files")
    return parser.parse_args()


def find_qemu():
    qemu = shutil.which("qemu-system-x86_64")
    if qemu is None:
        raise Skip("qemu-system-x86_64 is not installed (Debian package qemu-system-x86)")
    return qemu


def prepare(steps):
    """Runs `steps`, which find and unpack what a boot needs: (its result, None), or, where
    something is missing, (None, the exit status): a skip, or a failure when
    KELVANE_REQUIRE_HARDWARE_TEST=1."""
    required = os.environ.get("KELVANE_REQUIRE_HARDWARE_TEST") == "1"
    try:
        return steps(), None
    except Skip as skip:
        print(("FAILED: " if required else "SKIPPED: ") + str(skip))
        return None, 1 if required else SKIP


def main():
    options = parse_options(__doc__, "statically linked kelvane")

    def steps():
        qemu = find_qemu()
        os.makedirs(options.work, exist_ok=True)
        return (qemu, prepare_kernel(options.packages, options.work),
                prepare_busybox(options.packages, options.work))

    prepared, status = prepare(steps)
    if prepared is None:
        return status
    qemu, vmlinux, busybox = prepared
    programs = {"kelvane": options.kelvane, "guest_tool": options.guest_tool}
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(BOOTS)) as pool:
        reports = list(pool.map(
            lambda boot: run_boot(boot, qemu, vmlinux, busybox, programs, options.work), BOOTS))
    failed = 0
    for boot, failures in zip(BOOTS, reports):
        print("%s: %s, %d runs" % ("FAIL" if failures else "ok", boot.name, len(boot.runs)))
        for failure in failures:
            print("  " + failure.replace("\n", "\n  "))
        failed += bool(failures)
    print("hardware test: %d of %d boots as expected" % (len(BOOTS) - failed, len(BOOTS)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
