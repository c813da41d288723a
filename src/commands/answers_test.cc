/*
 * Feeds messages written as hex text, turned into bytes by HexBytes, to the functions that read
 * answers and build requests, and compares the text, bytes or verdicts that come back. The tests
 * share no state and need no order. Several rejected messages differ from an accepted one in a
 * single byte or argument, so a failure points at the check that let it through.
 */
#include "commands/answers.h"

#include <gtest/gtest.h>

#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using testing::HexBytes;

// The four rows cover one-byte and three-byte IDs, each with and without a row in kManufacturers;
// an ID without a name is shown as bare numbers.
TEST(IdentityReply, NamesTheManufacturerAndShowsEveryField) {
  const struct {
    std::string_view reply;
    std::string_view shown;
  } cases[] = {
      {"F0 7E 10 06 02 43 00 44 21 02 01 00 00 7F F7",
       "Identity: manufacturer 43 (Yamaha), family 00 44, model 21 02, version 01 00 00 7F"},
      {"F0 7E 7F 06 02 7D 01 02 03 04 05 06 07 08 F7",
       "Identity: manufacturer 7D, family 01 02, model 03 04, version 05 06 07 08"},
      {"F0 7E 00 06 02 00 00 0E 0A 0B 0C 0D 00 01 02 03 F7",
       "Identity: manufacturer 00 00 0E (Alesis), family 0A 0B, model 0C 0D, version 00 01 02 03"},
      {"F0 7E 00 06 02 00 20 7A 0A 0B 0C 0D 00 01 02 03 F7",
       "Identity: manufacturer 00 20 7A, family 0A 0B, model 0C 0D, version 00 01 02 03"},
  };
  for (const auto& c : cases) {
    // Adds the message to a failure's output, as the expectation's line is the same for each row.
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(DescribeIdentityReply(HexBytes(c.reply)), c.shown);
  }
}

TEST(IdentityReply, OtherMessagesAreNoReply) {
  for (std::string_view message : {
           "F0 7E 7F 06 01 F7",                             // the request itself
           "F0 7E 10 06 02 43 00 44 21 02 01 00 00 F7",     // a version byte short
           "F0 7F 10 06 02 43 00 44 21 02 01 00 00 7F F7",  // real-time universal
           "F0 43 10 4C 02 01 00 01 00 F7",
       }) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(DescribeIdentityReply(HexBytes(message)));
  }
}

TEST(XgRequests, CarryTheDeviceNumberAndTheAddress) {
  EXPECT_EQ(XgParameterRequest(0, {0x02, 0x01, 0x00}), HexBytes("F0 43 30 4C 02 01 00 F7"));
  EXPECT_EQ(XgDumpRequest(0x0F, {0x08, 0x00, 0x00}), HexBytes("F0 43 2F 4C 08 00 00 F7"));
}

TEST(XgAnswers, AParameterChangeAnswersOnlyItsDeviceAndAddress) {
  // Kept in a variable because the data returned is a span into these bytes, read again below.
  const std::vector<uint8_t> change = HexBytes("F0 43 10 4C 02 01 00 01 01 F7");
  const auto data = XgParameterChangeData(change, 0, {0x02, 0x01, 0x00});
  ASSERT_TRUE(data);
  EXPECT_EQ(std::vector<uint8_t>(data->begin(), data->end()), HexBytes("01 01"));
  EXPECT_FALSE(XgParameterChangeData(change, 1, {0x02, 0x01, 0x00}));
  EXPECT_FALSE(XgParameterChangeData(change, 0, {0x02, 0x01, 0x20}));
  // Frame and address fit, but there is no data byte: 8 bytes where 9 are needed.
  EXPECT_FALSE(XgParameterChangeData(HexBytes("F0 43 10 4C 02 01 00 F7"), 0, {0x02, 0x01, 0x00}));
}

TEST(XgAnswers, ABulkDumpIsWholeWhenItsCountAndChecksumAgree) {
  // Count 00 02, address 08 00 00, data 10 20: 02 + 08 + 10 + 20 = 3A, checksum 46.
  EXPECT_TRUE(XgBulkDumpIsWhole(HexBytes("F0 43 00 4C 00 02 08 00 00 10 20 46 F7")));
  EXPECT_FALSE(XgBulkDumpIsWhole(HexBytes("F0 43 00 4C 00 02 08 00 00 10 20 45 F7")));
  // A count of 3 asks for 14 bytes and the message has 13, so the size check refuses it before
  // anything is summed.
  EXPECT_FALSE(XgBulkDumpIsWhole(HexBytes("F0 43 00 4C 00 03 08 00 00 10 20 46 F7")));
  // A sum of 0 mod 128 has checksum 00, never 80: 01 + 08 + 77 = 80.
  EXPECT_TRUE(XgBulkDumpIsWhole(HexBytes("F0 43 00 4C 00 01 08 00 00 77 00 F7")));
  EXPECT_TRUE(IsXgBulkDump(HexBytes("F0 43 00 4C 00 01 08 00 00 77 00 F7"), 0, {8, 0, 0}));
  EXPECT_FALSE(IsXgBulkDump(HexBytes("F0 43 00 4C 00 01 08 00 00 77 00 F7"), 0, {8, 0, 0x30}));
}

}  // namespace
}  // namespace kelvane
