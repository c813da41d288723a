/*
 * Checks the commands that wait for an answer, with a simulated interface playing the synthesizer.
 * A test registers request and answer pairs, sends an item or calls Identify, and then compares
 * the bytes that went out, the console text and the count of refusals. The commands warn and let
 * the run go on, while Identify throws RunStop when no usable reply comes. The fixture's receiver
 * makes the run able to listen, and taking it away tests an output that cannot.
 */
#include "commands/listening.h"

#include <gtest/gtest.h>

#include "common/stop.h"
#include "mpu/receiver.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::HexBytes;

class ListeningTest : public testing::RunFixture {
 protected:
  // The output name is set because the warnings and errors quote it. The run holds only a pointer
  // to the receiver, which the fixture owns.
  ListeningTest() {
    run.output_name = "hw:1,0";
    receiver.emplace(nullptr, false);
    run.receiver = &*receiver;
  }
  // Appends, so earlier pairs stay registered: a test that needs a different answer to the same
  // request, or none, has to clear the list first.
  void Answer(std::string_view request, std::string_view answer) {
    mpu.responders.push_back({HexBytes(request), HexBytes(answer)});
  }
  std::optional<Receiver> receiver;
};

TEST_F(ListeningTest, AParameterRequestShowsTheAnswer) {
  Answer("F0 43 30 4C 02 01 00 F7", "F0 43 10 4C 02 01 00 01 01 F7");
  EXPECT_EQ(Send("XG_REQUEST=020100"), HexBytes("F0 43 30 4C 02 01 00 F7"));
  EXPECT_EQ(console.out(),
            "Sending XG PARAMETER REQUEST=020100...........\n"
            "Received F0 43 10 4C 02 01 00 01 01 F7\n");
  EXPECT_EQ(run.refusals, 0);
}

// The device number fills the low half of the third byte, so 30 with device 0F becomes 3F. The
// answer carries 10, which is device 0, so it is passed over and the wait runs out.
TEST_F(ListeningTest, RequestsUseTheDeviceNumber) {
  run.device_number = 0x0F;
  Answer("F0 43 3F 4C 02 01 00 F7", "F0 43 10 4C 02 01 00 01 01 F7");  // device 0: not ours
  EXPECT_EQ(Send("XG_REQUEST=020100"), HexBytes("F0 43 3F 4C 02 01 00 F7"));
  EXPECT_EQ(console.err(), "WARNING: No answer to XG_REQUEST=020100 within 1000 ms\n");
}

TEST_F(ListeningTest, ADumpIsCheckedByItsChecksum) {
  // A block of 128 bytes or more: the high count byte (bh = 01) is in the sum too.
  std::string zeros;
  for (int i = 0; i < 128; ++i) zeros += " 00";
  // Count, address, data and checksum must add up to zero in their low seven bits. Here 01 + 00 +
  // 08 is 09, and 09 + 77 is 80. The short dump adds up to 3A, and 3A + 46 is 80.
  const std::string long_dump = "F0 43 00 4C 01 00 08 00 00" + zeros + " 77 F7";
  // Leaving out the high count byte gives a sum of 08 and so a checksum of 78, which must be
  // refused.
  const std::string long_dump_without_bh = "F0 43 00 4C 01 00 08 00 00" + zeros + " 78 F7";
  const struct {
    std::string_view dump;
    std::string_view warning;
  } cases[] = {
      {"F0 43 00 4C 00 02 08 00 00 10 20 46 F7", ""},
      {"F0 43 00 4C 00 02 08 00 00 10 20 47 F7",
       "WARNING: Bad checksum in the answer to XG_DUMP=080000\n"},
      {long_dump, ""},
      {long_dump_without_bh, "WARNING: Bad checksum in the answer to XG_DUMP=080000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dump);
    // Assigned rather than appended, so each case has just its own answer to the one request they
    // share.
    mpu.responders = {{HexBytes("F0 43 20 4C 08 00 00 F7"), HexBytes(c.dump)}};
    EXPECT_EQ(Send("XG_DUMP=080000"), HexBytes("F0 43 20 4C 08 00 00 F7"));
    EXPECT_EQ(console.err(), c.warning);
    // The dump is printed even when its checksum is wrong; the warning comes in addition.
    EXPECT_NE(console.out().find("Received " + std::string(c.dump) + "\n"), std::string::npos);
  }
}

TEST_F(ListeningTest, WhatCannotBeAskedSendsNothing) {
  const struct {
    std::string_view item;
    // False takes the receiver away, so a valid address is refused because the output cannot
    // listen.
    bool listening;
    std::string_view warning;
  } cases[] = {
      {"XG_REQUEST=0201", true,
       "WARNING: Invalid value for XG_REQUEST: 0201 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_DUMP=08000G", true,
       "WARNING: Invalid value for XG_DUMP: 08000G (000000 to 7F7F7F, hexadecimal)\n"},
      // Each address byte is a data byte: 80 or more in any of them sends nothing.
      {"XG_REQUEST=800000", true,
       "WARNING: Invalid value for XG_REQUEST: 800000 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_REQUEST=028000", true,
       "WARNING: Invalid value for XG_REQUEST: 028000 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_REQUEST=020180", true,
       "WARNING: Invalid value for XG_REQUEST: 020180 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_DUMP=FF0000", true,
       "WARNING: Invalid value for XG_DUMP: FF0000 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_DUMP=088000", true,
       "WARNING: Invalid value for XG_DUMP: 088000 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_DUMP=7F7F80", true,
       "WARNING: Invalid value for XG_DUMP: 7F7F80 (000000 to 7F7F7F, hexadecimal)\n"},
      {"XG_REQUEST=020100", false, "WARNING: hw:1,0 cannot receive: XG_REQUEST=020100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    run.receiver = c.listening ? &*receiver : nullptr;
    // The count adds up over a run, so it is reset to let each case expect exactly one.
    run.refusals = 0;
    EXPECT_TRUE(Send(c.item).empty());
    EXPECT_EQ(console.err(), c.warning);
    EXPECT_EQ(run.refusals, 1);
  }
}

// Skipping leaves six digits in each of these items, so all of them ask for 020100. By the same
// rule 08000G is refused above, as only five digits remain.
TEST_F(ListeningTest, AnAddressSkipsWhatIsNoHexDigitAsXgParamDoes) {
  for (std::string_view item : {"XG_REQUEST=020100H", "XG_REQUEST=02-01-00", "XG_DUMP=02.01.00"}) {
    SCOPED_TRACE(item);
    const std::string request =
        item.starts_with("XG_DUMP") ? "F0 43 20 4C 02 01 00 F7" : "F0 43 30 4C 02 01 00 F7";
    EXPECT_EQ(Send(item), HexBytes(request));
    // No answer is registered here, so a warning about that may appear; only a complaint about the
    // value would be wrong.
    EXPECT_EQ(console.err().find("Invalid value"), std::string::npos) << console.err();
  }
}

TEST_F(ListeningTest, IdentifyPrintsTheReplyOrEndsTheRun) {
  Answer("F0 7E 7F 06 01 F7", "F0 7E 10 06 02 43 00 44 21 02 01 00 00 7F F7");
  Identify(run);
  EXPECT_NE(console.out().find("Identity: manufacturer 43 (Yamaha), family 00 44, model 21 02, "
                               "version 01 00 00 7F\n"),
            std::string::npos);
  mpu.responders.clear();
  // A value other than the usual 1000 shows that the error text follows the run's own timeout.
  run.answer_timeout_ms = 300;
  try {
    Identify(run);
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitInterfaceFailure);
    EXPECT_EQ(stop.report(), "ERROR: no answer from hw:1,0 within 300 ms");
  }
}

// The synthesizer answered, but not as an identity reply is made: said so, not "no answer".
TEST_F(ListeningTest, AMalformedIdentityReplyIsToldFromNoAnswer) {
  const struct {
    const char* reply;
    // A long reply is shortened to its first six bytes and its last, with the full length in
    // brackets; the one of 7 bytes is shown whole.
    const char* report;
  } cases[] = {
      // One byte too many, one too few, a three-byte ID cut short.
      {"F0 7E 7F 06 02 43 00 44 21 02 01 00 00 7F 00 F7",
       "ERROR: Received an answer that is no identity reply: F0 7E 7F 06 02 43 ... F7 (16 bytes)"},
      {"F0 7E 7F 06 02 43 00 44 21 02 01 00 00 F7",
       "ERROR: Received an answer that is no identity reply: F0 7E 7F 06 02 43 ... F7 (14 bytes)"},
      {"F0 7E 10 06 02 00 F7",
       "ERROR: Received an answer that is no identity reply: F0 7E 10 06 02 00 F7 (7 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    mpu.responders.clear();
    Answer("F0 7E 7F 06 01 F7", c.reply);
    try {
      Identify(run);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), kExitInterfaceFailure);
      EXPECT_EQ(stop.report(), c.report);
    }
  }
  EXPECT_EQ(console.out().find("Identity:"), std::string::npos);
}

}  // namespace
}  // namespace kelvane
