// Reply checks: exceptions, rejects, replies to another request, and bounds. A reply that fails leaves the data area as it
// was; one that passes writes exactly the request's values and nothing past them.
#include <gtest/gtest.h>

#include <random>

#include "codec_test_support.h"

namespace codec_test {
namespace {

using codec_test::PrintTo;

using brennix::codec::buildRequest;
using brennix::codec::checkReply;
using brennix::codec::kFrameBufferSize;

// One table row: the reply bytes fed to the check, under this framing and request, and what must
// come out. expectedReply is given apart from the reply's own size, so a row can hand over fewer
// or more bytes than the caller awaits; RtuTruncated passes 6 bytes where 7 are awaited.
struct ReplyCase {
  const char* name;
  uint16_t framing;
  ModbusRequest request;
  std::vector<uint8_t> reply;
  // The reply length the caller awaits, as buildRequest reports it. 0 means nothing is awaited: a
  // broadcast write then passes on silence, but ReadWithNothingExpected shows that a read with 0
  // still times out.
  size_t expectedReply;
  // Either the exception code the slave sent back (2 and 3 in the exception rows, even with a
  // zeroed CRC) or one of the MB_ codes.
  int result;
  std::vector<uint8_t> unpacked;  // data area prefix written when the result is 0
};

constexpr uint16_t kRtu = MB_FRAMING_RTU;
constexpr uint16_t kAscii = MB_FRAMING_ASCII;
// The RTU length works out as slave, function, byte count, two value bytes and a two-byte CRC,
// which is 7. The ASCII length is a colon, 2×(5+1) hex characters for the bytes and the LRC, and
// CR LF, which is 15.
constexpr ModbusRequest kRead1{1, 3, 1, 1};  // replies: RTU 7 bytes, ASCII 15 characters
// Traced the same way, the reply to ten registers is 3+20+2 = 25 bytes in RTU and 1+2×24+2 = 51
// characters in ASCII, the lengths its rows await.
constexpr ModbusRequest kRead10{1, 3, 1, 10};
// Its echo is slave, function, address and count plus the CRC, 8 bytes in RTU or 17 characters in
// ASCII. The start is one-based and goes on the wire less one, so start 2 is echoed as address
// 0x0001.
constexpr ModbusRequest kWrite16{17, 16, 2, 2};

// Copies the value in host byte order. The expected prefix then matches a uint16_t that the check
// leaves at the start of the data area, as 0x0102 does for reply bytes 01 02.
std::vector<uint8_t> value16(uint16_t value) {
  std::vector<uint8_t> bytes(2);
  std::memcpy(bytes.data(), &value, 2);
  return bytes;
}

// The same for a Daniels long register, whose four reply bytes 1, 2, 3, 4 must land as the single
// value 0x01020304.
std::vector<uint8_t> value32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Builds the table anew on each call, and the suite takes it through ValuesIn. Rows reach the
// check only through checkExact, with the area filled by kUntouched beforehand.
std::vector<ReplyCase> replyCases() {
  // Turns literal ASCII frame text into the byte vector the check reads.
  const auto A = bytesOf;
  // Seals a bare ADU with the framing's checksum, and for ASCII with its text form as well. The
  // robustness test relies on the sealed length being n+2 bytes in RTU and 2n+5 characters in
  // ASCII for n ADU bytes.
  const auto S = sealReply;
  // Sealed rows have a valid length and checksum, so only their content can be refused. The hex
  // reader turns 'G' into 0: where it replaces a '0' the value is unchanged and the row passes,
  // but anywhere else the LRC fails. RtuReplyOfALargerRead awaits 9 bytes and gets 9, yet still
  // times out, because kRead1 itself implies 7. An exception code of 0, or an exception cut before
  // its code, counts as a timeout rather than a slave error.
  return {
      // Exception replies: the code, whatever the length and the checksum.
      {"RtuException", kRtu, kRead10, {0x01, 0x83, 0x02, 0xC0, 0xF1}, 25, 2, {}},
      {"RtuExceptionBadCrc", kRtu, kRead10, {0x01, 0x83, 0x02, 0x00, 0x00}, 25, 2, {}},
      {"RtuExceptionToWrite", kRtu, kWrite16, {0x11, 0x90, 0x03, 0x0D, 0xC4}, 8, 3, {}},
      {"DanielsRtuException", MB_FRAMING_DANIELS_RTU, {1, 3, 5001, 2},
       {0x01, 0x83, 0x02, 0xC0, 0xF1}, 13, 2, {}},
      {"AsciiException", kAscii, kRead10, A(":0183027A\r\n"), 51, 2, {}},
      {"AsciiExceptionToWrite", kAscii, kWrite16, A(":1190035C\r\n"), 17, 3, {}},
      {"DanielsAsciiException", MB_FRAMING_DANIELS_ASCII, kWrite16, A(":1190035C\r\n"), 17, 3, {}},
      {"RtuExceptionWithoutCode", kRtu, kRead10, {0x01, 0x83}, 25, MB_ERR_TIMEOUT, {}},
      {"RtuExceptionCode0", kRtu, kRead10, {0x01, 0x83, 0x00, 0x41, 0x30}, 25, MB_ERR_TIMEOUT, {}},
      {"RtuExceptionFromOtherSlave", kRtu, kRead10, {0x02, 0x83, 0x02}, 25, MB_ERR_WRONG_SLAVE, {}},
      {"AsciiExceptionWithoutCode", kAscii, kRead10, A(":0183"), 51, MB_ERR_TIMEOUT, {}},
      {"AsciiExceptionHalfCode", kAscii, kRead10, A(":01830"), 51, MB_ERR_TIMEOUT, {}},
      {"AsciiExceptionCode0", kAscii, kRead10, A(":0183007C\r\n"), 51, MB_ERR_TIMEOUT, {}},
      // RTU rejects.
      {"RtuNothing", kRtu, kRead1, {}, 7, MB_ERR_TIMEOUT, {}},
      {"RtuSlaveOnly", kRtu, kRead1, {0x01}, 7, MB_ERR_TIMEOUT, {}},
      {"RtuWrongSlave", kRtu, kRead1, {0x02, 0x03, 0x02, 0x01, 0x02, 0x7C, 0x15}, 7,
       MB_ERR_WRONG_SLAVE, {}},
      {"RtuWrongSlaveFirstByte", kRtu, kRead1, {0x02}, 7, MB_ERR_WRONG_SLAVE, {}},
      {"RtuTruncated", kRtu, kRead1, {0x01, 0x03, 0x02, 0x01, 0x02, 0x38}, 7, MB_ERR_TIMEOUT, {}},
      {"RtuOneByteTooMany", kRtu, kRead1, {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15, 0x00}, 7,
       MB_ERR_TIMEOUT, {}},
      {"RtuCrcSwapped", kRtu, kRead1, {0x01, 0x03, 0x02, 0x01, 0x02, 0x15, 0x38}, 7,
       MB_ERR_CHECKSUM, {}},
      {"RtuDataCorrupted", kRtu, kRead1, {0x01, 0x03, 0x02, 0x01, 0x03, 0x38, 0x15}, 7,
       MB_ERR_CHECKSUM, {}},
      // ASCII rejects and what the hex reader accepts.
      {"AsciiNothing", kAscii, kRead1, {}, 15, MB_ERR_TIMEOUT, {}},
      {"AsciiColonOnly", kAscii, kRead1, A(":"), 15, MB_ERR_TIMEOUT, {}},
      {"AsciiHalfSlave", kAscii, kRead1, A(":0"), 15, MB_ERR_TIMEOUT, {}},
      {"AsciiSlaveOnly", kAscii, kRead1, A(":01"), 15, MB_ERR_TIMEOUT, {}},
      {"AsciiWrongSlave", kAscii, kRead1, A(":0203020102F6\r\n"), 15, MB_ERR_WRONG_SLAVE, {}},
      {"AsciiWrongSlaveFirstPair", kAscii, kRead1, A(":02"), 15, MB_ERR_WRONG_SLAVE, {}},
      {"AsciiCharacterMissing", kAscii, kRead1, A(":0103020102F\r\n"), 15, MB_ERR_TIMEOUT, {}},
      {"AsciiCharacterTooMany", kAscii, kRead1, A(":0103020102F7\r\n\n"), 15, MB_ERR_TIMEOUT, {}},
      {"AsciiOddHexText", kAscii, kRead1, A(":0103020102F7\r\n\n"), 16, MB_ERR_TIMEOUT, {}},
      {"AsciiLrcWrong", kAscii, kRead1, A(":0103020102F8\r\n"), 15, MB_ERR_CHECKSUM, {}},
      {"AsciiNonHexChangingTheValue", kAscii, kRead1, A(":01030200G2F7\r\n"), 15,
       MB_ERR_CHECKSUM, {}},
      {"AsciiNonHexInPlaceOfZero", kAscii, kRead1, A(":010302G102F7\r\n"), 15, MB_OK,
       value16(0x0102)},
      {"AsciiLowerCase", kAscii, kRead1, A(":0103020a0ce4\r\n"), 15, MB_OK, value16(0x0A0C)},
      {"AsciiFramingCharactersNotChecked", kAscii, kRead1, A("X0103020102F7XX"), 15, MB_OK,
       value16(0x0102)},
      // Bounds: values are unpacked by the request's count from a reply of exactly its length.
      {"RtuByteCountLargerThanRequested", kRtu, kRead1, {0x01, 0x03, 0xFF, 0x01, 0x02, 0xA9, 0xE5},
       7, MB_ERR_REPLY_MISMATCH, {}},
      {"AsciiByteCountLargerThanRequested", kAscii, kRead1, A(":0103FF0102FA\r\n"), 15,
       MB_ERR_REPLY_MISMATCH, {}},
      {"RtuReplyOfALargerRead", kRtu, kRead1,
       {0x01, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5B, 0x3C}, 9, MB_ERR_TIMEOUT, {}},
      {"AsciiReplyOfALargerRead", kAscii, kRead1, A(":01030401020304EE\r\n"), 19, MB_ERR_TIMEOUT,
       {}},
      {"RtuReplyOfASmallerRead", kRtu, kRead10, {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15}, 7,
       MB_ERR_TIMEOUT, {}},
      {"UnsupportedFunction", kRtu, {1, 7, 1, 1}, {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15}, 7,
       MB_ERR_FUNCTION, {}},
      {"CountBeyondTheDataArea", kRtu, {1, 3, 1, 200}, {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15},
       7, MB_ERR_COUNT, {}},
      // Replies of the right length and checksum that answer another request. The data area
      // of a write holds kUntouched bytes, so its values on the wire are 0xEEEE.
      {"RtuOtherFunction", kRtu, kRead1, S(kRtu, {1, 4, 2, 1, 2}), 7, MB_ERR_REPLY_MISMATCH, {}},
      {"AsciiOtherFunction", kAscii, kRead1, S(kAscii, {1, 4, 2, 1, 2}), 15,
       MB_ERR_REPLY_MISMATCH, {}},
      {"RtuExceptionToOtherFunction", kRtu, kRead1, S(kRtu, {1, 0x84, 2}), 7,
       MB_ERR_REPLY_MISMATCH, {}},
      {"AsciiExceptionToOtherFunction", kAscii, kRead1, S(kAscii, {1, 0x86, 2}), 15,
       MB_ERR_REPLY_MISMATCH, {}},
      {"RtuByteCountZero", kRtu, kRead1, S(kRtu, {1, 3, 0, 1, 2}), 7, MB_ERR_REPLY_MISMATCH, {}},
      {"RtuCoilByteCountOfAnotherRead", kRtu, {1, 1, 1, 9}, S(kRtu, {1, 1, 1, 0xFF, 0x01}), 7,
       MB_ERR_REPLY_MISMATCH, {}},
      {"RtuItemsByteCountOfAnotherRead", kRtu, {1, 65, 1, 1}, S(kRtu, {1, 65, 2, 1, 2, 3, 4}), 9,
       MB_ERR_REPLY_MISMATCH, {}},
      {"DanielsRtuLongRegisters", MB_FRAMING_DANIELS_RTU, {1, 3, 5001, 1},
       S(MB_FRAMING_DANIELS_RTU, {1, 3, 4, 1, 2, 3, 4}), 9, MB_OK, value32(0x01020304)},
      {"DanielsRtuLongRegistersCountedShort", MB_FRAMING_DANIELS_RTU, {1, 3, 5001, 1},
       S(MB_FRAMING_DANIELS_RTU, {1, 3, 2, 1, 2, 3, 4}), 9, MB_ERR_REPLY_MISMATCH, {}},
      {"DanielsAsciiLongRegistersCountedShort", MB_FRAMING_DANIELS_ASCII, {1, 4, 5001, 1},
       S(MB_FRAMING_DANIELS_ASCII, {1, 4, 2, 1, 2, 3, 4}), 19, MB_ERR_REPLY_MISMATCH, {}},
      {"RtuWriteRegisterEcho", kRtu, {1, 6, 12, 1}, S(kRtu, {1, 6, 0, 11, 0xEE, 0xEE}), 8, MB_OK,
       {}},
      {"RtuWriteRegisterEchoOfAnotherRegister", kRtu, {1, 6, 12, 1},
       S(kRtu, {1, 6, 0, 10, 0xEE, 0xEE}), 8, MB_ERR_REPLY_MISMATCH, {}},
      {"RtuWriteRegisterEchoOfAnotherValue", kRtu, {1, 6, 12, 1}, S(kRtu, {1, 6, 0, 11, 0, 5}), 8,
       MB_ERR_REPLY_MISMATCH, {}},
      {"AsciiWriteRegisterEchoOfAnotherRegister", kAscii, {1, 6, 12, 1},
       S(kAscii, {1, 6, 0, 10, 0xEE, 0xEE}), 17, MB_ERR_REPLY_MISMATCH, {}},
      {"DanielsAsciiWriteRegisterEchoOfAnotherRegister", MB_FRAMING_DANIELS_ASCII, {1, 6, 12, 1},
       S(MB_FRAMING_DANIELS_ASCII, {1, 6, 0, 10, 0xEE, 0xEE}), 17, MB_ERR_REPLY_MISMATCH, {}},
      {"RtuWriteCoilEchoOfOff", kRtu, {1, 5, 1, 1}, S(kRtu, {1, 5, 0, 0, 0, 0}), 8,
       MB_ERR_REPLY_MISMATCH, {}},
      {"RtuWriteCoilsEcho", kRtu, {1, 15, 1, 9}, S(kRtu, {1, 15, 0, 0, 0, 9}), 8, MB_OK, {}},
      {"RtuWriteCoilsEchoOfAnotherAddress", kRtu, {1, 15, 1, 9}, S(kRtu, {1, 15, 0, 1, 0, 9}), 8,
       MB_ERR_REPLY_MISMATCH, {}},
      {"RtuWriteRegistersEchoOfAnotherCount", kRtu, kWrite16, S(kRtu, {17, 16, 0, 1, 0, 3}), 8,
       MB_ERR_REPLY_MISMATCH, {}},
      {"DanielsRtuWriteLongRegistersEchoOfAnotherCount", MB_FRAMING_DANIELS_RTU, {1, 16, 5001, 2},
       S(MB_FRAMING_DANIELS_RTU, {1, 16, 0x13, 0x88, 0, 4}), 8, MB_ERR_REPLY_MISMATCH, {}},
      {"RtuMaskWriteEcho", kRtu, {1, 22, 1, 2}, S(kRtu, {1, 22, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}),
       10, MB_OK, {}},
      {"RtuMaskWriteEchoOfAnotherOrMask", kRtu, {1, 22, 1, 2},
       S(kRtu, {1, 22, 0, 0, 0xEE, 0xEE, 0x00, 0x01}), 10, MB_ERR_REPLY_MISMATCH, {}},
      {"AsciiMaskWriteEchoOfAnotherAndMask", kAscii, {1, 22, 1, 2},
       S(kAscii, {1, 22, 0, 0, 0xEE, 0xEF, 0xEE, 0xEE}), 21, MB_ERR_REPLY_MISMATCH, {}},
      // Broadcast writes await nothing; a read is never satisfied by silence.
      {"BroadcastWrite", kRtu, {0, 16, 1, 2}, {}, 0, MB_OK, {}},
      {"BroadcastWriteAscii", kAscii, {0, 5, 1, 1}, {}, 0, MB_OK, {}},
      {"ReadWithNothingExpected", kRtu, kRead1, {}, 0, MB_ERR_TIMEOUT, {}},
  };
}

class ReplyCheck : public testing::TestWithParam<ReplyCase> {};

// Starting and expecting the same kUntouched fill, with only the unpacked prefix replaced, catches
// two faults in one comparison: a failed reply that writes anything, and a passing one that writes
// past its own values.
TEST_P(ReplyCheck, GivesTheResultAndWritesOnlyTheRequestedValues) {
  const ReplyCase& c = GetParam();
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, kUntouched);
  EXPECT_EQ(checkExact(c.framing, c.request, c.reply, c.expectedReply, area), c.result);
  std::vector<uint8_t> expectedArea(MB_DATA_AREA_BYTES, kUntouched);
  std::copy(c.unpacked.begin(), c.unpacked.end(), expectedArea.begin());
  EXPECT_EQ(area, expectedArea);
}

INSTANTIATE_TEST_SUITE_P(Codec, ReplyCheck, testing::ValuesIn(replyCases()),
                         caseName<ReplyCheck::ParamType>);

// A null reply counts as nothing received, so it times out even though 7 bytes are claimed. The
// intact reply below, which unpacks to 0x0102 in other rows, is refused only because the data area
// is null.
TEST(ReplyCheckArguments, NullReplyAndNullDataArea) {
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, kUntouched);
  EXPECT_EQ(checkReply(kRtu, kRead1, nullptr, 7, 7, area.data()), MB_ERR_TIMEOUT);
  const uint8_t reply[] = {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15};
  EXPECT_EQ(checkReply(kRtu, kRead1, reply, sizeof reply, sizeof reply, nullptr),
            MB_ERR_NO_DATA_AREA);
}

// Replies of random requests with random values, intact, truncated, extended or with a byte
// changed, in every framing: intact replies pass, the result is always a known code, nothing is read past the reply
// (exact-size heap copies, for the address sanitizer) and nothing is written past the
// request's values, nor anything at all when the reply fails.
TEST(ReplyCheckRobustness, MangledRepliesNeverOverrun) {
  // A fixed seed makes every round, and so every failure, repeat from run to run.
  std::mt19937 random(20240611);
  // uniform_int_distribution includes both ends, so pick(0, 3) yields 0, 1, 2 or 3.
  auto pick = [&random](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random);
  };
  // The five read functions and the five write functions the table covers.
  const uint8_t functions[] = {1, 2, 3, 4, 65, 5, 6, 15, 16, 22};
  for (int round = 0; round < 4000; ++round) {
    const uint16_t framing = kAllFramings[pick(0, 3)];
    // Slave 1 to 247 never broadcasts, so a reply is always awaited. Starts near 5000 yield both
    // Daniels long registers and plain ones, and counts up to 130 exceed several functions'
    // limits, so many requests are refused at build.
    const ModbusRequest request{static_cast<uint8_t>(pick(1, 247)), functions[pick(0, 9)],
                                static_cast<uint16_t>(pick(4990, 5010)),
                                static_cast<uint16_t>(pick(1, 130))};
    std::vector<uint8_t> frame(kFrameBufferSize);
    // The check compares a write's echo with the values in the data area it is given.
    const std::vector<uint8_t> writeArea(MB_DATA_AREA_BYTES, kUntouched);
    const auto built = buildRequest(framing, request, writeArea.data(), frame.data(), frame.size());
    // A refused request gives no expectedReply from which to size a reply, so the round is
    // skipped.
    if (built.status != MB_OK) continue;  // a request the checks refuse never gets a reply
    // The unframed request bytes, from which a write's echo is copied below.
    std::vector<uint8_t> requestAdu(kFrameBufferSize);
    brennix::codec::buildRequestAdu(framing, request, writeArea.data(), requestAdu.data(),
                                    requestAdu.size());

    // Inverts the sealed lengths. For kRead1, ASCII 15 gives (15−5)/2 = 5 bytes and RTU 7 gives
    // 7−2 = 5.
    std::vector<uint8_t> adu(isAsciiFraming(framing) ? (built.expectedReply - 5) / 2 : built.expectedReply - 2);
    for (auto& b : adu) b = static_cast<uint8_t>(pick(0, 255));
    // Setting the right slave and function here makes an unmutated reply answer this very request.
    adu[0] = request.slave;
    adu[1] = request.function;
    // A request that unpacks bytes is a read, so its reply carries a byte count. A write's reply
    // is an echo instead.
    if (unpackedBytes(framing, request) > 0) {
      // Slave, function and the count byte make three, so a 5-byte ADU counts 2 value bytes.
      adu[2] = static_cast<uint8_t>(adu.size() - 3);  // a read's byte count
    } else {
      // Copies the request's fields after slave and function up to the reply's size. A
      // single-register write echoes the area's kUntouched bytes, so the check compares them with
      // the same area.
      std::copy(requestAdu.begin() + 2, requestAdu.begin() + static_cast<long>(adu.size()),
                adu.begin() + 2);  // a write's echo
    }
    std::vector<uint8_t> reply = sealReply(framing, adu);
    // If sealing and expectedReply disagreed, intact rounds would fail for the wrong reason.
    ASSERT_EQ(reply.size(), built.expectedReply);
    // Case 0 keeps the reply intact, case 1 cuts it, case 2 lengthens it with one repeated random
    // byte, and case 3 flips bits in one byte.
    const size_t mutation = pick(0, 3);
    switch (mutation) {
      case 0: break;
      // The cut may land on the full length, leaving the reply intact, so only case 0 is held to
      // MB_OK.
      case 1: reply.resize(pick(0, reply.size())); break;
      case 2: reply.resize(reply.size() + pick(1, 600), static_cast<uint8_t>(pick(0, 255))); break;
      // XOR with 1 to 255 always changes the byte. The result may still pass, as a changed ASCII
      // colon or CR LF does, so no failure is asserted here.
      default: reply[pick(0, reply.size() - 1)] ^= static_cast<uint8_t>(pick(1, 255)); break;
    }

    std::vector<uint8_t> area(MB_DATA_AREA_BYTES, kUntouched);
    const int code = checkExact(framing, request, reply, built.expectedReply, area);
    // Anything up to 255 covers MB_OK and any exception code. The others are the only errors a
    // reply can cause once the request was built.
    const bool known = code <= 255 || code == MB_ERR_TIMEOUT || code == MB_ERR_CHECKSUM ||
                       code == MB_ERR_WRONG_SLAVE || code == MB_ERR_REPLY_MISMATCH;
    ASSERT_TRUE(code >= 0 && known) << "code " << code;
    // On a pass only the request's unpacked bytes may change; on any failure the whole area must
    // stay kUntouched.
    const size_t written = code == MB_OK ? unpackedBytes(framing, request) : 0;
    for (size_t i = written; i < area.size(); ++i) {
      ASSERT_EQ(area[i], kUntouched) << "code " << code << ", byte " << i;
    }
    // An unaltered reply built from the request must always pass.
    if (mutation == 0) {
      ASSERT_EQ(code, MB_OK);
    }
  }
}

}  // namespace
}  // namespace codec_test
