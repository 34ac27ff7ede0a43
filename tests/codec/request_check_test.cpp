// Request checks: the library's order of result codes, the count limits, and the refusal of
// requests whose values exceed the 256-byte data area or a one-byte byte count.
#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace codec_test {
namespace {

using codec_test::PrintTo;

using brennix::codec::checkRequest;
using brennix::codec::Kind;

struct RequestCase {
  const char* name;
  uint16_t framing;
  Kind kind;
  ModbusRequest request;
  int expected;
};

constexpr uint16_t kRtu = MB_FRAMING_RTU;
constexpr uint16_t kAscii = MB_FRAMING_ASCII;
constexpr uint16_t kDanielsRtu = MB_FRAMING_DANIELS_RTU;
constexpr uint16_t kDanielsAscii = MB_FRAMING_DANIELS_ASCII;

const RequestCase kRequestCases[] = {
    // Order of the checks: slave 0 in a read, start 0, count and range, function, limit.
    {"ReadFromSlave0", kRtu, Kind::Read, {0, 3, 1, 1}, MB_ERR_READ_BROADCAST},
    {"ReadSlave0BeforeStart0", kRtu, Kind::Read, {0, 99, 0, 0}, MB_ERR_READ_BROADCAST},
    {"WriteToSlave0", kRtu, Kind::Write, {0, 16, 1, 2}, MB_OK},
    {"Start0BeforeCount0", kRtu, Kind::Write, {1, 99, 0, 0}, MB_ERR_START_ZERO},
    {"Count0BeforeFunction", kRtu, Kind::Read, {1, 99, 1, 0}, MB_ERR_COUNT},
    {"RangeBeforeFunction", kRtu, Kind::Read, {1, 99, 65535, 2}, MB_ERR_COUNT},
    {"FunctionBeforeLimit", kRtu, Kind::Read, {1, 7, 1, 1000}, MB_ERR_FUNCTION},
    {"LastRegister", kRtu, Kind::Read, {1, 3, 65535, 1}, MB_OK},
    {"PastLastRegister", kRtu, Kind::Read, {1, 3, 65535, 2}, MB_ERR_COUNT},
    {"WriteFunctionInARead", kRtu, Kind::Read, {1, 6, 1, 1}, MB_ERR_FUNCTION},
    {"ReadFunctionInAWrite", kRtu, Kind::Write, {1, 3, 1, 1}, MB_ERR_FUNCTION},
    {"Function7", kRtu, Kind::Read, {1, 7, 1, 1}, MB_ERR_FUNCTION},
    // Count limits of each function.
    {"Read128Registers", kRtu, Kind::Read, {1, 3, 1, 128}, MB_OK},
    {"Read129Registers", kRtu, Kind::Read, {1, 3, 1, 129}, MB_ERR_COUNT},
    {"Read128InputRegisters", kAscii, Kind::Read, {1, 4, 1, 128}, MB_OK},
    {"Read64Items", kAscii, Kind::Read, {1, 65, 1, 64}, MB_OK},
    {"Read65Items", kRtu, Kind::Read, {1, 65, 1, 65}, MB_ERR_COUNT},
    {"WriteCoil", kRtu, Kind::Write, {1, 5, 1, 1}, MB_OK},
    {"WriteCoilCount2", kRtu, Kind::Write, {1, 5, 1, 2}, MB_ERR_COUNT},
    {"WriteRegisterCount2", kRtu, Kind::Write, {1, 6, 1, 2}, MB_ERR_COUNT},
    {"MaskWriteCount1", kRtu, Kind::Write, {1, 22, 1, 1}, MB_ERR_COUNT},
    {"MaskWriteCount2", kRtu, Kind::Write, {1, 22, 1, 2}, MB_OK},
    {"MaskWriteCount3", kRtu, Kind::Write, {1, 22, 1, 3}, MB_ERR_COUNT},
    // One 16-bit value per coil in the data area: at most 128 coils.
    {"Read128Coils", kRtu, Kind::Read, {1, 1, 1, 128}, MB_OK},
    {"Read129Coils", kRtu, Kind::Read, {1, 1, 1, 129}, MB_ERR_COUNT},
    {"Read960DiscreteInputs", kAscii, Kind::Read, {1, 2, 1, 960}, MB_ERR_COUNT},
    {"Write128Coils", kAscii, Kind::Write, {1, 15, 1, 128}, MB_OK},
    {"Write129Coils", kRtu, Kind::Write, {1, 15, 1, 129}, MB_ERR_COUNT},
    // Function 16's byte count is one byte: 127 registers at most.
    {"Write127Registers", kRtu, Kind::Write, {1, 16, 1, 127}, MB_OK},
    {"Write128Registers", kAscii, Kind::Write, {1, 16, 1, 128}, MB_ERR_COUNT},
    // Daniels long registers: reads fill the data area at 64; writes stop at 63 (byte count).
    {"DanielsRead64Long", kDanielsRtu, Kind::Read, {1, 3, 5001, 64}, MB_OK},
    {"DanielsRead65Long", kDanielsRtu, Kind::Read, {1, 4, 5001, 65}, MB_ERR_COUNT},
    {"DanielsRead128Short", kDanielsAscii, Kind::Read, {1, 3, 5000 - 127, 128}, MB_OK},
    {"PlainRead128At5001", kRtu, Kind::Read, {1, 3, 5001, 128}, MB_OK},
    {"DanielsWrite63Long", kDanielsAscii, Kind::Write, {1, 16, 5001, 63}, MB_OK},
    {"DanielsWrite64Long", kDanielsRtu, Kind::Write, {1, 16, 5001, 64}, MB_ERR_COUNT},
    // The caller's values are copied 4 bytes each in the Daniels framings: at most 64.
    {"DanielsWrite64Short", kDanielsRtu, Kind::Write, {1, 16, 1, 64}, MB_OK},
    {"DanielsWrite65Short", kDanielsRtu, Kind::Write, {1, 16, 1, 65}, MB_ERR_COUNT},
    {"DanielsWrite64Coils", kDanielsAscii, Kind::Write, {1, 15, 1, 64}, MB_OK},
    {"DanielsWrite65Coils", kDanielsAscii, Kind::Write, {1, 15, 1, 65}, MB_ERR_COUNT},
    {"DanielsMaskWrite", kDanielsRtu, Kind::Write, {1, 22, 1, 2}, MB_OK},
    {"DanielsRead128Coils", kDanielsRtu, Kind::Read, {1, 1, 1, 128}, MB_OK},
    {"DanielsRead64Items", kDanielsRtu, Kind::Read, {1, 65, 5001, 64}, MB_OK},
};

class RequestCheck : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestCheck, GivesTheResultCode) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(checkRequest(c.framing, c.kind, c.request), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Codec, RequestCheck, testing::ValuesIn(kRequestCases),
                         caseName<RequestCheck::ParamType>);

TEST(LongRegister, OnlyDanielsRegisterFunctionsAbove5000) {
  using brennix::codec::isLongRegister;
  EXPECT_TRUE(isLongRegister(kDanielsRtu, {1, 3, 5001, 1}));
  EXPECT_TRUE(isLongRegister(kDanielsAscii, {1, 4, 5001, 1}));
  EXPECT_TRUE(isLongRegister(kDanielsAscii, {1, 16, 65535, 1}));
  EXPECT_FALSE(isLongRegister(kDanielsRtu, {1, 3, 5000, 1}));
  EXPECT_FALSE(isLongRegister(kDanielsRtu, {1, 6, 5001, 1}));
  EXPECT_FALSE(isLongRegister(kDanielsRtu, {1, 65, 5001, 1}));
  EXPECT_FALSE(isLongRegister(kRtu, {1, 3, 5001, 1}));
  EXPECT_FALSE(isLongRegister(kAscii, {1, 16, 5001, 1}));
}

}  // namespace
}  // namespace codec_test
