// Listening through the built program: a pseudo-terminal stands for a synthesizer on a MIDI
// device file, with a small XG parameter memory that takes parameter changes and answers
// identity, parameter and dump requests; captures cannot receive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/files.h"

namespace kelvane::testing {
namespace {

using Bytes = std::string;

constexpr char kIdentityReply[] = "\xF0\x7E\x10\x06\x02\x43\x00\x44\x21\x02\x01\x00\x00\x7F\xF7";

// Answers on the master side of a pseudo-terminal, in a thread of its own, until destroyed.
class Synthesizer {
 public:
  Synthesizer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = ::ptsname(master_);
    // Held open, so the terminal outlives each run; raw, so the answers pass unchanged.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw;
    if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) return;
    ::cfmakeraw(&raw);
    if (::tcsetattr(slave_, TCSANOW, &raw) != 0) return;
    memory_[Address(0x02, 0x01, 0x00)] = Bytes("\x01\x00", 2);  // HALL1
    thread_ = std::thread([this] { Serve(); });
  }
  ~Synthesizer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ready() const { return thread_.joinable(); }
  const std::string& path() const { return path_; }
  // Every byte the synthesizer received, in order.
  Bytes heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }
  bool silent = false;  // answers nothing
  Bytes after_answer;   // sent after each parameter answer, as a keyboard played then would
  // Answers a dump request with the whole block of basic XG that starts there, in its size,
  // except the block at `unanswered` (ah am al), which never comes.
  bool whole_blocks = false;
  uint32_t unanswered = 0xFFFFFFFF;
  // Sends bytes of its own, as a keyboard played on the synthesizer would.
  void Play(const Bytes& bytes) { Write(bytes); }

 private:
  static uint32_t Address(uint8_t high, uint8_t mid, uint8_t low) {
    return high << 16 | mid << 8 | low;
  }
  void Serve() {
    Bytes message;
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      char buffer[256];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      for (ssize_t i = 0; i < got; ++i) {
        const char byte = buffer[i];
        {
          std::lock_guard lock(mutex_);
          heard_ += byte;
        }
        if (byte == '\xF0') message.clear();
        message += byte;
        if (byte == '\xF7') Answer(message);
      }
    }
  }
  void Answer(const Bytes& m) {
    if (silent) return;
    const auto u = [&](size_t i) { return static_cast<uint8_t>(m[i]); };
    if (m == Bytes("\xF0\x7E\x7F\x06\x01\xF7"))
      return Write(Bytes(kIdentityReply, sizeof kIdentityReply - 1));
    if (m.size() < 8 || u(1) != 0x43 || u(3) != 0x4C) return;
    const uint8_t device = u(2) & 0x0F;
    const uint32_t address = Address(u(4), u(5), u(6));
    switch (u(2) & 0x70) {
      case 0x10:  // a parameter change: remembered
        memory_[address] = m.substr(7, m.size() - 8);
        return;
      case 0x30:  // a parameter request
        if (memory_.count(address))
          Write(Bytes("\xF0\x43") + char(0x10 | device) + m.substr(3, 4) + memory_[address] +
                "\xF7" + after_answer);
        return;
      case 0x20:  // a dump request: a block of three bytes, 10 20 30
        if (whole_blocks) return AnswerBlock(device, address);
        Write(Bytes("\xF0\x43") + char(device) + Bytes("\x4C\x00\x03", 3) + m.substr(4, 3) +
              Bytes("\x10\x20\x30", 3) +
              Checksum(Bytes("\x00\x03", 2) + m.substr(4, 3) + "\x10\x20\x30") + "\xF7");
        return;
    }
  }
  // The blocks' sizes as the fact sheet gives them (section 10.1), the system block's as
  // its listed addresses count (seven).
  static size_t BlockSize(uint32_t address) {
    const uint8_t high = address >> 16, mid = address >> 8 & 0xFF, low = address & 0xFF;
    if (address == 0x000000) return 0x07;
    if (high == 0x02 && mid == 0x01) {
      const std::map<uint8_t, size_t> effects{{0x00, 0x0E}, {0x10, 0x06}, {0x20, 0x0F},
                                              {0x30, 0x06}, {0x40, 0x21}, {0x70, 0x06}};
      return effects.count(low) ? effects.at(low) : 0;
    }
    if (high == 0x08 && mid <= 0x0F) return low == 0x00 ? 0x29 : low == 0x30 ? 0x3F : 0;
    if ((high == 0x30 || high == 0x31) && mid >= 0x0D && mid <= 0x5B && low == 0) return 0x10;
    return 0;
  }
  void AnswerBlock(uint8_t device, uint32_t address) {
    const size_t size = BlockSize(address);
    if (size == 0 || address == unanswered) return;
    Bytes counted = Bytes(1, '\0') + char(size) + char(address >> 16) + char(address >> 8 & 0xFF) +
                    char(address & 0xFF);
    for (size_t k = 0; k < size; ++k) counted += char(0x40 + (k & 0x0F));
    Write(Bytes("\xF0\x43") + char(device) + "\x4C" + counted + Checksum(counted) + "\xF7");
  }
  static char Checksum(const Bytes& bytes) {
    unsigned sum = 0;
    for (char byte : bytes) sum += static_cast<uint8_t>(byte);
    return static_cast<char>((128 - sum % 128) % 128);
  }
  void Write(const Bytes& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  Bytes heard_;
  std::map<uint32_t, Bytes> memory_;
};

class Listening : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!synthesizer_.ready()) GTEST_SKIP() << "no pseudo-terminal here: " << strerror(errno);
  }
  ChildResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/O=" + synthesizer_.path());
    return RunChild({.arguments = arguments});
  }
  // What the synthesizer heard from byte `from` on, once it has `count` bytes of it (its
  // thread reads them on its own time) or 2 s have passed.
  Bytes HeardSince(size_t from, size_t count) {
    for (int i = 0; i < 200 && synthesizer_.heard().size() < from + count; ++i) usleep(10000);
    return synthesizer_.heard().substr(from);
  }
  Synthesizer synthesizer_;
  TempFolder folder_;
};

TEST_F(Listening, IdentifyShowsWhoAnswers) {
  const ChildResult result = Run({"--identify", "MODE=XG"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Identity: manufacturer 43 (Yamaha), family 00 44, model 21 02, "
                            "version 01 00 00 7F\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(synthesizer_.heard(),
            Bytes("\xF0\x7E\x7F\x06\x01\xF7") + Bytes("\xF0\x43\x10\x4C\x00\x00\x7E\x00\xF7", 9));
}

TEST_F(Listening, ARequestShowsTheSettingTook) {
  const ChildResult result = Run({"R_TYPE=HALL2", "XG_REQUEST=020100"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Received REVERB TYPE=HALL2\n"), std::string::npos) << result.out;
}

// Naming the first answer builds the decoder's table, a long piece of work for the processor:
// not at real-time priority, where a user's limit of 100 ms (ulimit -R 100000) would see
// the run killed.
TEST_F(Listening, NamingAnAnswerStaysWithinTheUsersRealTimeLimit) {
  const ChildResult result = RunChild(
      {.arguments = {"/O=" + synthesizer_.path(), "/V", "R_TYPE=HALL2", "XG_REQUEST=020100"},
       .max_realtime_us = 100'000});
  if (result.out.find("Pacing: real-time priority") == std::string::npos) {
    GTEST_SKIP() << "no real-time priority granted here";
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Received REVERB TYPE=HALL2\n"), std::string::npos) << result.out;
}

TEST_F(Listening, ASilentSynthesizerCostsTheTimeoutAndTheRunGoesOn) {
  synthesizer_.silent = true;
  const ChildResult request = Run({"--timeout=100", "XG_REQUEST=020100", "MODE=GM"});
  EXPECT_EQ(request.status, 3);
  EXPECT_EQ(request.err, "WARNING: No answer to XG_REQUEST=020100 within 100 ms\n");
  EXPECT_NE(synthesizer_.heard().find("\xF0\x7E\x7F\x09\x01\xF7"), std::string::npos);
  const ChildResult identify = Run({"--timeout", "100", "--identify", "MODE=GM"});
  EXPECT_EQ(identify.status, 1);
  EXPECT_EQ(identify.err, "ERROR: no answer from " + synthesizer_.path() + " within 100 ms\n");
}

TEST_F(Listening, ASavedDumpIsSentBackAsItCame) {
  const std::string saved = folder_ / "state.syx";
  const ChildResult save = Run({"--receive=" + saved, "--timeout=1000", "XG_DUMP=080000"});
  ASSERT_EQ(save.status, 0) << save.err;
  const Bytes dump = Bytes("\xF0\x43\x00\x4C\x00\x03\x08\x00\x00\x10\x20\x30", 12) + "\x15\xF7";
  EXPECT_EQ(ReadExistingFile(saved), dump);
  const ChildResult restore = Run({saved});
  ASSERT_EQ(restore.status, 0) << restore.err;
  const Bytes heard = synthesizer_.heard();
  EXPECT_EQ(heard.substr(heard.size() - dump.size()), dump);
}

// What a receive file holds beside the answer (a program change, a control change and a
// clock byte kept by --receive-all) is MIDI as well: the file is sent back as it came.
TEST_F(Listening, AReceiveFileWithOtherMessagesIsSentBackByteForByte) {
  synthesizer_.after_answer = Bytes("\xC0\x05\xB0\x07\x64\xF8", 6);
  const std::string saved = folder_ / "mixed.syx";
  const ChildResult save =
      Run({"--receive=" + saved, "--receive-all", "--timeout=1000", "XG_REQUEST=020100"});
  ASSERT_EQ(save.status, 0) << save.err;
  const Bytes received =
      Bytes("\xF0\x43\x10\x4C\x02\x01\x00\x01\x00\xF7", 10) + synthesizer_.after_answer;
  ASSERT_EQ(ReadExistingFile(saved), received);
  synthesizer_.after_answer.clear();
  const Bytes before = synthesizer_.heard();
  const ChildResult restore = Run({saved});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.err, "");
  EXPECT_EQ(HeardSince(before.size(), received.size()), received);
}

// The dump requests XG_DUMP=ALL sends, in order: the system block, the six effect blocks,
// both halves of each part, then drum setups 1 and 2 note by note.
Bytes AllDumpRequests() {
  std::vector<uint32_t> blocks{0x000000, 0x020100, 0x020110, 0x020120,
                               0x020130, 0x020140, 0x020170};
  for (uint32_t part = 0; part < 16; ++part) {
    blocks.push_back(0x080000 | part << 8);
    blocks.push_back(0x080030 | part << 8);
  }
  for (uint32_t setup : {0x30, 0x31}) {
    for (uint32_t note = 0x0D; note <= 0x5B; ++note) blocks.push_back(setup << 16 | note << 8);
  }
  Bytes requests;
  for (uint32_t block : blocks) {
    requests += Bytes("\xF0\x43\x20\x4C") + char(block >> 16) + char(block >> 8 & 0xFF) +
                char(block & 0xFF) + "\xF7";
  }
  return requests;
}

// A whole save: every block asked for in turn; one that never comes warns, and the rest
// still come; the save read back as settings is all parameters, no data left over.
TEST_F(Listening, DumpAllAsksForEveryBlockOfBasicXg) {
  synthesizer_.whole_blocks = true;
  synthesizer_.unanswered = 0x304000;
  const std::string saved = folder_ / "state.syx";
  const ChildResult save =
      Run({"--receive=" + saved, "--timeout=200", "--byte-pause=0", "/Q", "XG_DUMP=ALL"});
  EXPECT_EQ(save.status, 3);
  EXPECT_EQ(save.err, "WARNING: No answer to XG_DUMP=304000 within 200 ms\n");
  EXPECT_NE(save.out.find("\nReceived 196 of 197 blocks.\n"), std::string::npos) << save.out;
  const Bytes requests = AllDumpRequests();
  EXPECT_EQ(requests.size(), 197u * 8);
  EXPECT_EQ(synthesizer_.heard(), requests);
  const ChildResult settings = RunChild({.arguments = {"--settings", saved}});
  ASSERT_EQ(settings.status, 0) << settings.err;
  EXPECT_EQ(settings.out.find("H  // "), std::string::npos) << "data left over";
  EXPECT_NE(settings.out.find("\nP_VOLUME=F=4B\n"), std::string::npos) << settings.out;
}

// The sample that saves the state, as the README runs it, and the save sent back.
TEST_F(Listening, TheSaveSampleSavesAndTheSaveRestores) {
  synthesizer_.whole_blocks = true;
  const std::string saved = folder_ / "state.syx";
  const ChildResult save =
      RunChild({.arguments = {"/O=" + synthesizer_.path(), "--receive=" + saved, "--timeout=200",
                              "--byte-pause=0", "SAVE"},
                .directory = KELVANE_EXAMPLES});
  ASSERT_EQ(save.status, 0) << save.err;
  EXPECT_NE(save.out.find("\nReceived 197 of 197 blocks.\n"), std::string::npos) << save.out;
  const Bytes state = ReadExistingFile(saved);
  EXPECT_EQ(state.size(), 197u * 11 + 7 + 14 + 6 + 15 + 6 + 33 + 6 + 16 * (41 + 63) + 158 * 16);
  const size_t heard = synthesizer_.heard().size();
  const ChildResult restore = Run({"--byte-pause=0", saved});
  ASSERT_EQ(restore.status, 0) << restore.err;
  // The stand-in reads what the run wrote in its own time.
  for (int i = 0; i < 200 && synthesizer_.heard().size() < heard + state.size(); ++i) {
    usleep(10 * 1000);
  }
  const Bytes restored = synthesizer_.heard().substr(heard);
  EXPECT_TRUE(restored == state) << restored.size() << " bytes sent of " << state.size();
}

// A board that cannot answer costs three timeouts, not 197.
TEST_F(Listening, DumpAllEndsAfterThreeBlocksInARowThatDoNotCome) {
  synthesizer_.silent = true;
  const ChildResult save = Run({"--timeout=50", "--byte-pause=0", "XG_DUMP=ALL"});
  EXPECT_EQ(save.status, 3);
  EXPECT_EQ(save.err,
            "WARNING: No answer to XG_DUMP=000000 within 50 ms\n"
            "WARNING: No answer to XG_DUMP=020100 within 50 ms\n"
            "WARNING: No answer to XG_DUMP=020110 within 50 ms\n"
            "WARNING: No answer to 3 blocks in a row: the other 194 blocks of XG_DUMP=ALL are "
            "left out\n");
  EXPECT_NE(save.out.find("Received 0 of 197 blocks.\n"), std::string::npos) << save.out;
  EXPECT_EQ(synthesizer_.heard(), AllDumpRequests().substr(0, 3 * 8));
}

// A receive file that must be written in place (a name too long for its temporary file) and
// that is also an item: the item is sent as the file was, and the file then holds the answer.
TEST_F(Listening, AReceiveFileWrittenInPlaceIsSentAsItWasWhenItIsAlsoAnItem) {
  const std::string saved = folder_ / (std::string(240, 's') + ".syx");
  const Bytes old = "\xF0\x7E\x7F\x09\x01\xF7";
  folder_.Write(saved.substr(folder_.path().size() + 1), old);
  const ChildResult run = Run({"--receive=" + saved, "--timeout=1000", saved, "XG_DUMP=080000"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(synthesizer_.heard().find(old), std::string::npos) << "the old file was not sent";
  const Bytes dump = Bytes("\xF0\x43\x00\x4C\x00\x03\x08\x00\x00\x10\x20\x30", 12) + "\x15\xF7";
  EXPECT_EQ(ReadExistingFile(saved), dump);
}

// A .mid item reaches a device file as it reaches a capture: its setup, with its times.
TEST_F(Listening, AMidiItemReachesADeviceFile) {
  const Bytes file = Bytes("MThd\0\0\0\x06\0\0\0\x01\x01\xF4MTrk\0\0\0\x0F", 22) +
                     Bytes("\x00\xC0\x05\x64\xB0\x07\x64\x64\x90\x3C\x40\x00\xFF\x2F\x00", 15);
  folder_.Write("setup.mid", file);
  const Bytes before = synthesizer_.heard();
  const ChildResult result = Run({"--byte-pause=0", folder_ / "setup.mid"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(HeardSince(before.size(), 5), Bytes("\xC0\x05\xB0\x07\x64", 5));
}

TEST_F(Listening, ABreakEndsTheWaitAndTheReceiveFileKeepsWhatCame) {
  synthesizer_.silent = true;
  const std::string saved = folder_ / "heard.syx";
  Child child({.arguments = {"/O=" + synthesizer_.path(), "--receive=" + saved, "--timeout=60000",
                             "XG_REQUEST=020100"}});
  ReadUntil(child.out(), "Sending XG PARAMETER REQUEST=020100");
  synthesizer_.Play(Bytes("\x90\x3C\x40\x80\x3C\x00", 6));
  // Time for the notes to be taken in while the run waits for its answer.
  usleep(500 * 1000);
  child.Signal(SIGTERM);
  const ChildResult result = child.Finish();
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(ReadExistingFile(saved), Bytes("\x90\x3C\x40\x80\x3C\x00", 6));
}

// A panel recorder: what a front panel sends is printed as it comes and written as a script
// (no DELAY); a break is the expected end of a --monitor run, and the script sends it again.
TEST_F(Listening, MonitorRecordsWhatArrivesUntilABreak) {
  const Bytes panel = Bytes("\xF0\x43\x10\x4C\x02\x01\x00\x01\x01\xF7", 10) +
                      Bytes("\xF0\x43\x10\x4C\x08\x00\x0B\x50\xF7", 9) + "\x90\x3C\x40";
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const std::string recorded = folder_ / "panel.cfg";
    Child child({.arguments = {"/O=" + synthesizer_.path(), "--monitor", "--receive=" + recorded}});
    ReadUntil(child.out(), "MPU-401 ready.\n");
    synthesizer_.Play(panel);
    const std::string shown = ReadUntil(child.out(), "Received 90 3C 40\n");
    EXPECT_NE(shown.find("Received REVERB TYPE=HALL2\n"), std::string::npos) << shown;
    child.Signal(signal_number);
    const ChildResult result = child.Finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string script = ReadExistingFile(recorded);
    EXPECT_EQ(script, "// " + recorded +
                          ": what was received, as a script by kelvane\n"
                          "// kelvane NAME\n"
                          "R_TYPE=HALL2\n"
                          "P_VOLUME=0=50\n"
                          "90H 3CH 40H  // note on, channel 0: 3C 40\n"
                          "// 22 bytes received\n");
    const std::string again = folder_ / "again.syx";
    const ChildResult replay = RunChild({.arguments = {"/O=" + again, recorded}});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(ReadExistingFile(again), panel);
  }
}

TEST_F(Listening, CapturesCannotReceive) {
  folder_.Write("ASK.CFG", "XG_REQUEST=020100\r\nMODE=XG\r\n");
  for (const char* output : {"out.syx", "out.mid"}) {
    SCOPED_TRACE(output);
    const std::string path = folder_ / output;
    // What listens on the command line is refused before anything is sent.
    for (const char* listening : {"--identify", "--receive=in.syx", "XG_DUMP=080000"}) {
      SCOPED_TRACE(listening);
      const ChildResult result = RunChild(
          {.arguments = {listening, "MODE=XG"}, .output = path, .directory = folder_.path()});
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, "ERROR: output " + path + " cannot receive\n");
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    // A request met in a script warns and sends nothing for it; the rest goes out.
    const ChildResult script =
        RunChild({.arguments = {"ASK"}, .output = path, .directory = folder_.path()});
    EXPECT_EQ(script.status, 3);
    EXPECT_EQ(script.err, "WARNING: " + path + " cannot receive: XG_REQUEST=020100\n");
    EXPECT_TRUE(std::filesystem::exists(path));
  }
}

// A named pipe has no input: what listens is refused before the pipe is opened, so that the
// run never waits for a reader it does not need. The test holds a reader that is not read
// from, which lets an open go through: a writer that opened and closed the pipe shows as a
// hang-up on it.
TEST_F(Listening, ANamedPipeIsRefusedBeforeItIsOpened) {
  const std::string pipe = folder_ / "ff";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const char* listening : {"--identify", "--receive=in.syx", "XG_REQUEST=020100"}) {
    SCOPED_TRACE(listening);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ChildResult result = RunChild(
        {.arguments = {listening, "MODE=XG"}, .output = pipe, .directory = folder_.path()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "ERROR: output " + pipe + " cannot receive\n");
    pollfd opened{.fd = reader, .events = POLLIN, .revents = 0};
    ASSERT_GE(::poll(&opened, 1, 0), 0);
    EXPECT_EQ(opened.revents & POLLHUP, 0) << "the pipe was opened";
    ::close(reader);
  }
}

TEST_F(Listening, AReceiveFileIsASyxOrAMidFileToldBeforeTheOutputOpens) {
  for (const std::string receive : {"heard.txt", "heard", "hw:1,0", "-", "/dev/null", "port"}) {
    SCOPED_TRACE(receive);
    const ChildResult result = Run({"--receive=" + receive, "MODE=XG"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "ERROR: Invalid receive file: " + receive + " (a .syx, .mid or .cfg file)\n");
    // Not even an output that would fail to open is looked at.
    const ChildResult missing = RunChild(
        {.arguments = {"--receive=" + receive, "MODE=XG"}, .output = folder_ / "none/midi"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, result.err);
  }
  EXPECT_TRUE(synthesizer_.heard().empty());
}

// The receive file is not the output: its failure says so, with no advice to choose another
// output. (With a receive file the run waits for the timeout's quiet after the answer: a
// second is long enough for the stand-in to answer on a machine busy with other tests.)
TEST_F(Listening, AReceiveFileThatFailsIsNamedAsTheReceiveFile) {
  const std::string full = folder_ / "full.syx";
  std::filesystem::create_symlink("/dev/full", full);
  const std::string missing = folder_ / "none/heard.syx";
  const struct {
    std::string file, error;
  } cases[] = {
      {missing, "ERROR: cannot open receive file \"" + missing + "\": No such file or directory\n"},
      {full, "ERROR: cannot write receive file \"" + full + "\": No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ChildResult result = Run({"--receive=" + c.file, "--timeout=1000", "--identify"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
  }
}

}  // namespace
}  // namespace kelvane::testing
