// Frame and reply lengths up to the largest requests the checks admit, the frame buffer, the
// output size, the build's refusals, and the checksum functions on catalogue values.
#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace codec_test {
namespace {

using codec_test::PrintTo;

using brennix::codec::BuiltFrame;
using brennix::codec::buildRequest;
using brennix::codec::kFrameBufferSize;

// One request in one framing, with the exact frame length buildRequest must produce and the reply
// length it must expect.
struct LengthCase {
  const char* name;
  uint16_t framing;
  ModbusRequest request;
  size_t frameLength;
  size_t expectedReply;
};

// Short names for the four framings, used by the case tables below.
constexpr uint16_t kRtu = MB_FRAMING_RTU;
constexpr uint16_t kAscii = MB_FRAMING_ASCII;
constexpr uint16_t kDanielsRtu = MB_FRAMING_DANIELS_RTU;
constexpr uint16_t kDanielsAscii = MB_FRAMING_DANIELS_ASCII;

// An RTU request is address, function, start, count and CRC, so 8 bytes. An RTU read reply is 3
// header bytes, the data and 2 CRC bytes: 9 coils take 2 data bytes (7), 10 registers take 20
// (25). ASCII sends each byte as two hex digits plus ':' and CR LF, with a 1-byte LRC: a request
// is (6+1)×2+3 = 17. Daniels long registers (start 5001) are 4 bytes: 2 of them give 3+8+2 = 13,
// against 9 in plain RTU. Writing 127 registers is 7+254+2 = 263 bytes.
const LengthCase kLengthCases[] = {
    {"RtuRead9Coils", kRtu, {1, 1, 1, 9}, 8, 7},
    {"RtuRead8Inputs", kRtu, {1, 2, 1, 8}, 8, 6},
    {"RtuRead128Coils", kRtu, {1, 1, 1, 128}, 8, 21},
    {"RtuRead10Registers", kRtu, {1, 3, 1, 10}, 8, 25},
    {"RtuRead128Registers", kRtu, {1, 4, 1, 128}, 8, 261},
    {"RtuRead64Items", kRtu, {1, 65, 1, 64}, 8, 261},
    {"RtuWriteCoil", kRtu, {1, 5, 1, 1}, 8, 8},
    {"RtuWriteRegister", kRtu, {1, 6, 1, 1}, 8, 8},
    {"RtuWrite128Coils", kRtu, {1, 15, 1, 128}, 25, 8},
    {"RtuWrite127Registers", kRtu, {1, 16, 1, 127}, 263, 8},
    {"RtuMaskWrite", kRtu, {1, 22, 1, 2}, 10, 10},
    {"AsciiRead9Coils", kAscii, {1, 1, 1, 9}, 17, 15},
    {"AsciiRead1Register", kAscii, {1, 3, 1, 1}, 17, 15},
    {"AsciiRead128Registers", kAscii, {1, 3, 1, 128}, 17, 523},
    {"AsciiRead64Items", kAscii, {1, 65, 1, 64}, 17, 523},
    {"AsciiWriteCoil", kAscii, {1, 5, 1, 1}, 17, 17},
    {"AsciiWrite128Coils", kAscii, {1, 15, 1, 128}, 51, 17},
    {"AsciiWrite127Registers", kAscii, {1, 16, 1, 127}, 527, 17},
    {"AsciiMaskWrite", kAscii, {1, 22, 1, 2}, 21, 21},
    {"DanielsRtuReadLong2", kDanielsRtu, {1, 3, 5001, 2}, 8, 13},
    {"PlainRtuRead2At5001", kRtu, {1, 3, 5001, 2}, 8, 9},
    {"DanielsRtuReadLong64", kDanielsRtu, {1, 4, 5001, 64}, 8, 261},
    {"DanielsRtuWriteLong63", kDanielsRtu, {1, 16, 5001, 63}, 261, 8},
    {"DanielsRtuWriteShort64", kDanielsRtu, {1, 16, 1, 64}, 137, 8},
    {"DanielsAsciiReadLong64", kDanielsAscii, {1, 3, 5001, 64}, 17, 523},
    {"DanielsAsciiWriteLong2", kDanielsAscii, {1, 16, 5002, 2}, 35, 17},
    {"DanielsAsciiWriteLong63", kDanielsAscii, {1, 16, 5001, 63}, 523, 17},
};

class FrameLengths : public testing::TestWithParam<LengthCase> {};

// The reply length must also fit kFrameBufferSize, so a receive into a buffer of that size always
// holds a whole reply.
TEST_P(FrameLengths, FitTheFrameBuffer) {
  const LengthCase& c = GetParam();
  const std::vector<uint8_t> area(MB_DATA_AREA_BYTES, 0);
  std::vector<uint8_t> frame(kFrameBufferSize);
  const BuiltFrame built = buildRequest(c.framing, c.request, area.data(), frame.data(), frame.size());
  ASSERT_EQ(built.status, MB_OK);
  EXPECT_EQ(built.length, c.frameLength);
  EXPECT_EQ(built.expectedReply, c.expectedReply);
  EXPECT_LE(built.expectedReply, kFrameBufferSize);
}

INSTANTIATE_TEST_SUITE_P(Codec, FrameLengths, testing::ValuesIn(kLengthCases),
                         caseName<FrameLengths::ParamType>);

struct AreaFillingRead {
  const char* name;
  uint16_t framing;
  ModbusRequest request;
};

// Reads whose values fill the whole data area; the reply's byte count (256) wraps to 0.
const AreaFillingRead kAreaFillingReads[] = {
    {"RtuCoils128", kRtu, {1, 1, 1, 128}},
    {"AsciiInputs128", kAscii, {1, 2, 1, 128}},
    {"RtuRegisters128", kRtu, {1, 3, 1, 128}},
    {"AsciiRegisters128", kAscii, {1, 4, 1, 128}},
    {"RtuItems64", kRtu, {1, 65, 1, 64}},
    {"AsciiItems64", kAscii, {1, 65, 1, 64}},
    {"DanielsRtuLong64", kDanielsRtu, {1, 3, 5001, 64}},
    {"DanielsAsciiLong64", kDanielsAscii, {1, 4, 5001, 64}},
};

class LargestReplies : public testing::TestWithParam<AreaFillingRead> {};

// The reply is built by hand and sealed; it must be exactly as long as buildRequest expects, and
// checkReply must fill the whole data area with the expected values.
TEST_P(LargestReplies, UnpackWholeIntoTheDataArea) {
  const AreaFillingRead& c = GetParam();
  // Guards the case table: each case must fill all MB_DATA_AREA_BYTES.
  ASSERT_EQ(unpackedBytes(c.framing, c.request), MB_DATA_AREA_BYTES);
  // The byte-count field starts as 0 and is set once the data is known.
  std::vector<uint8_t> adu{c.request.slave, c.request.function, 0};
  std::vector<uint8_t> expectedArea(MB_DATA_AREA_BYTES);
  // Each 0x55 byte sets bits 0, 2, 4 and 6, so every even coil is on. Coil k is expected as 1 at
  // byte 2k, the first byte of its 16-bit slot. For 128 coils that is 16 data bytes.
  if (c.request.function <= 2) {  // coils alternate on and off, one 16-bit value each
    for (size_t k = 0; k < c.request.count; k += 8) adu.push_back(0x55);
    for (size_t k = 0; k < c.request.count; k += 2) expectedArea[2 * k] = 1;
  } else {
    // Register bytes go on the wire most significant first and are expected in the area as
    // host-order integers. A 2-byte register keeps only the low 16 bits: for i = 0, value
    // 0x01020304 is sent as 03 04 and stored as 0x0304.
    const size_t width = brennix::codec::isLongRegister(c.framing, c.request) ? 4 : 2;
    for (size_t i = 0; i < MB_DATA_AREA_BYTES / width; ++i) {
      // A different value per item makes a register unpacked into the wrong slot show up.
      const uint32_t value = 0x01020304U * static_cast<uint32_t>(i + 1);
      for (size_t b = width; b-- > 0;) adu.push_back(static_cast<uint8_t>(value >> (8 * b)));
      const uint16_t low = static_cast<uint16_t>(value);
      std::memcpy(expectedArea.data() + width * i, width == 4 ? static_cast<const void*>(&value)
                                                              : static_cast<const void*>(&low),
                  width);
    }
  }
  // The count field is one byte, so 256 data bytes wrap to 0 and checkReply must still accept the
  // reply.
  adu[2] = static_cast<uint8_t>(adu.size() - 3);  // 256 data bytes are counted as 0
  const std::vector<uint8_t> reply = sealReply(c.framing, adu);

  const std::vector<uint8_t> writeArea(MB_DATA_AREA_BYTES, 0);
  std::vector<uint8_t> frame(kFrameBufferSize);
  const BuiltFrame built =
      buildRequest(c.framing, c.request, writeArea.data(), frame.data(), frame.size());
  ASSERT_EQ(built.status, MB_OK);
  ASSERT_EQ(reply.size(), built.expectedReply);
  // Filled with kUntouched so that any byte checkReply fails to write stands out against the
  // expected area.
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, kUntouched);
  EXPECT_EQ(checkExact(c.framing, c.request, reply, built.expectedReply, area), MB_OK);
  EXPECT_EQ(area, expectedArea);
}

INSTANTIATE_TEST_SUITE_P(Codec, LargestReplies, testing::ValuesIn(kAreaFillingReads),
                         caseName<LargestReplies::ParamType>);

// Slave 0 is broadcast: in all four framings a write to it is still built into a frame, but no
// reply is expected (length 0).
TEST(BuildRequest, BroadcastWritesAwaitNoReplyInEveryFraming) {
  const ModbusRequest writes[] = {{0, 5, 1, 1}, {0, 6, 1, 1}, {0, 15, 1, 9}, {0, 16, 1, 2},
                                  {0, 16, 5001, 2}, {0, 22, 1, 2}};
  const std::vector<uint8_t> area(MB_DATA_AREA_BYTES, 1);
  for (uint16_t framing : kAllFramings) {
    for (const ModbusRequest& request : writes) {
      std::vector<uint8_t> frame(kFrameBufferSize);
      const BuiltFrame built = buildRequest(framing, request, area.data(), frame.data(), frame.size());
      EXPECT_EQ(built.status, MB_OK) << "framing " << framing << " function " << +request.function;
      EXPECT_GT(built.length, 0U);
      EXPECT_EQ(built.expectedReply, 0U) << "framing " << framing << " function " << +request.function;
    }
  }
}

// The frame built into exactly fits.length bytes must equal the one built into the full buffer.
// One byte less is refused with MB_ERR_COUNT and left untouched (still 0xAA), and a null output is
// refused the same way.
TEST(BuildRequest, RefusesAnOutputTooSmallWithoutWritingIt) {
  const std::vector<uint8_t> area(MB_DATA_AREA_BYTES, 1);
  const ModbusRequest requests[] = {{1, 3, 1, 10}, {1, 16, 1, 64}, {1, 15, 1, 64}, {1, 22, 1, 2}};
  for (uint16_t framing : kAllFramings) {
    for (const ModbusRequest& request : requests) {
      std::vector<uint8_t> frame(kFrameBufferSize, 0xAA);
      const BuiltFrame fits = buildRequest(framing, request, area.data(), frame.data(), frame.size());
      ASSERT_EQ(fits.status, MB_OK);

      std::vector<uint8_t> exact(fits.length);
      EXPECT_EQ(buildRequest(framing, request, area.data(), exact.data(), exact.size()).status, MB_OK);
      EXPECT_TRUE(std::equal(exact.begin(), exact.end(), frame.begin()));

      std::vector<uint8_t> small(fits.length - 1, 0xAA);
      const BuiltFrame refused = buildRequest(framing, request, area.data(), small.data(), small.size());
      EXPECT_EQ(refused.status, MB_ERR_COUNT);
      EXPECT_EQ(refused.length, 0U);
      EXPECT_EQ(refused.expectedReply, 0U);
      EXPECT_EQ(small, std::vector<uint8_t>(fits.length - 1, 0xAA));
    }
  }
  EXPECT_EQ(buildRequest(kRtu, {1, 3, 1, 1}, area.data(), nullptr, kFrameBufferSize).status,
            MB_ERR_COUNT);
}

struct BuildRefusal {
  const char* name;
  ModbusRequest request;
  bool withDataArea;
  int status;
};

// The first case shows that a missing data area is reported before the unknown function and the
// zero start. Sending to slave 0 is refused for reads. Writes stop at 127 registers and coil reads
// at 128.
const BuildRefusal kBuildRefusals[] = {
    {"NoDataAreaFirst", {1, 99, 0, 0}, false, MB_ERR_NO_DATA_AREA},
    {"UnknownFunction", {1, 99, 1, 1}, true, MB_ERR_FUNCTION},
    {"Function7", {1, 7, 1, 1}, true, MB_ERR_FUNCTION},
    {"Start0", {1, 3, 0, 1}, true, MB_ERR_START_ZERO},
    {"ReadFromSlave0", {0, 3, 1, 1}, true, MB_ERR_READ_BROADCAST},
    {"Count0", {1, 3, 1, 0}, true, MB_ERR_COUNT},
    {"Write128Registers", {1, 16, 1, 128}, true, MB_ERR_COUNT},
    {"Read129Coils", {1, 1, 1, 129}, true, MB_ERR_COUNT},
};

class BuildRefusals : public testing::TestWithParam<BuildRefusal> {};

// Each refusal returns zero lengths and leaves the whole frame buffer at its 0xAA fill.
TEST_P(BuildRefusals, GiveTheCodeAndNoFrame) {
  const BuildRefusal& c = GetParam();
  const std::vector<uint8_t> area(MB_DATA_AREA_BYTES, 1);
  std::vector<uint8_t> frame(kFrameBufferSize, 0xAA);
  const BuiltFrame built = buildRequest(kRtu, c.request, c.withDataArea ? area.data() : nullptr,
                                        frame.data(), frame.size());
  EXPECT_EQ(built.status, c.status);
  EXPECT_EQ(built.length, 0U);
  EXPECT_EQ(built.expectedReply, 0U);
  EXPECT_EQ(frame, std::vector<uint8_t>(kFrameBufferSize, 0xAA));
}

INSTANTIATE_TEST_SUITE_P(Codec, BuildRefusals, testing::ValuesIn(kBuildRefusals),
                         caseName<BuildRefusals::ParamType>);

TEST(Checksums, CatalogueValues) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // CRC over no bytes is its starting value 0xFFFF.
  EXPECT_EQ(brennix::codec::crc16(check, sizeof check), 0x4B37);  // CRC-16/MODBUS check value
  EXPECT_EQ(brennix::codec::crc16(nullptr, 0), 0xFFFF);
  const uint8_t read1[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  // The LRC is the two's complement of the byte sum: 1+3+1 = 5, and 0x100-5 = 0xFB; over no bytes
  // it is 0.
  EXPECT_EQ(brennix::codec::lrc(read1, sizeof read1), 0xFB);
  EXPECT_EQ(brennix::codec::lrc(nullptr, 0), 0x00);
}

}  // namespace
}  // namespace codec_test
