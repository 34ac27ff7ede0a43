// Every function code in both framing families, both ways: the built request must equal the
// independently computed frame, and the reference reply must pass and unpack as expected.
#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "reference_exchanges.h"

namespace codec_test {
namespace {

using brennix::codec::BuiltFrame;
using brennix::codec::buildRequest;
using brennix::codec::kFrameBufferSize;

struct FramingCase {
  const ReferenceExchange* exchange;
  bool ascii;

  uint16_t framing() const {
    return ascii ? asciiFraming(exchange->daniels) : rtuFraming(exchange->daniels);
  }
  std::vector<uint8_t> request() const {
    return ascii ? bytesOf(exchange->asciiRequest) : exchange->rtuRequest;
  }
  std::vector<uint8_t> reply() const {
    return ascii ? bytesOf(exchange->asciiReply) : exchange->rtuReply;
  }
};

void PrintTo(const FramingCase& c, std::ostream* out) {
  *out << c.exchange->name << (c.ascii ? " ASCII" : " RTU");
}

std::vector<FramingCase> allCases() {
  std::vector<FramingCase> cases;
  for (const ReferenceExchange& exchange : referenceExchanges()) {
    cases.push_back({&exchange, false});
    cases.push_back({&exchange, true});
  }
  return cases;
}

// The plain exchanges that are not long registers in a Daniels framing.
std::vector<FramingCase> plainCases() {
  std::vector<FramingCase> cases;
  for (const FramingCase& c : allCases()) {
    if (!c.exchange->daniels &&
        !brennix::codec::isLongRegister(MB_FRAMING_DANIELS_RTU, c.exchange->request)) {
      cases.push_back(c);
    }
  }
  return cases;
}

std::string framingCaseName(const testing::TestParamInfo<FramingCase>& info) {
  return std::string(info.param.exchange->name) + (info.param.ascii ? "Ascii" : "Rtu");
}

BuiltFrame build(uint16_t framing, const ReferenceExchange& exchange, std::vector<uint8_t>& frame) {
  frame.assign(kFrameBufferSize, 0);
  const BuiltFrame built = buildRequest(framing, exchange.request, exchange.writeArea.data(),
                                        frame.data(), frame.size());
  frame.resize(built.length);
  return built;
}

std::vector<uint8_t> areaAfterReply(const ReferenceExchange& exchange) {
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, kUntouched);
  std::copy(exchange.unpacked.begin(), exchange.unpacked.end(), area.begin());
  return area;
}

// The reference reply passes the check in `framing` and leaves the data area as it should. A
// write's echo is compared with the values its data area still holds; it unpacks nothing.
void expectReplyTaken(uint16_t framing, const FramingCase& c) {
  const bool write = c.exchange->unpacked.empty();
  std::vector<uint8_t> area =
      write ? c.exchange->writeArea : std::vector<uint8_t>(MB_DATA_AREA_BYTES, kUntouched);
  EXPECT_EQ(checkExact(framing, c.exchange->request, c.reply(), c.reply().size(), area), MB_OK);
  EXPECT_EQ(area, write ? c.exchange->writeArea : areaAfterReply(*c.exchange));
}

class ReferenceFrames : public testing::TestWithParam<FramingCase> {};

TEST_P(ReferenceFrames, BuildsTheReferenceRequest) {
  const FramingCase& c = GetParam();
  std::vector<uint8_t> frame;
  const BuiltFrame built = build(c.framing(), *c.exchange, frame);
  ASSERT_EQ(built.status, MB_OK);
  EXPECT_EQ(frame, c.request());
  EXPECT_EQ(built.expectedReply, c.reply().size());  // 0 for a broadcast write
}

TEST_P(ReferenceFrames, ChecksAndUnpacksTheReferenceReply) {
  const FramingCase& c = GetParam();
  expectReplyTaken(c.framing(), c);
}

INSTANTIATE_TEST_SUITE_P(Codec, ReferenceFrames, testing::ValuesIn(allCases()),
                         framingCaseName);

// Outside the long registers a Daniels framing is its plain framing.
class ReferenceFramesInDanielsFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(ReferenceFramesInDanielsFraming, AreTheSameAsInThePlainFraming) {
  const FramingCase& c = GetParam();
  const uint16_t daniels = c.ascii ? MB_FRAMING_DANIELS_ASCII : MB_FRAMING_DANIELS_RTU;
  std::vector<uint8_t> frame;
  const BuiltFrame built = build(daniels, *c.exchange, frame);
  ASSERT_EQ(built.status, MB_OK);
  EXPECT_EQ(frame, c.request());
  EXPECT_EQ(built.expectedReply, c.reply().size());

  expectReplyTaken(daniels, c);
}

INSTANTIATE_TEST_SUITE_P(Codec, ReferenceFramesInDanielsFraming, testing::ValuesIn(plainCases()),
                         framingCaseName);

}  // namespace
}  // namespace codec_test
