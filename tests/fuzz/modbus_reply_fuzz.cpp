// A serial reply as the line delivers it, checked against the request it answers, in each of the
// four framings (RTU, ASCII, Daniels RTU, Daniels ASCII).
// Input: framing (low 2 bits), slave, function, start register (2), count (2), a flag byte
// (bit 0: the reply length the request expects is known, as when the worker waited for it;
// else the whole rest is taken as expected), then the received bytes.
#include <cstring>
#include <vector>

#include "request_input.h"

using namespace brennix::codec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto [framing, request] = fuzz::readRequest(in);
  const bool lengthKnown = (in.byte() & 1) != 0;
  const auto received = in.rest();

  // Exactly as large as the library's buffers, on the heap, so that any step past them is caught.
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, 0xA5);
  std::vector<uint8_t> frame(kFrameBufferSize);
  const BuiltFrame built = buildRequest(framing, request, area.data(), frame.data(), frame.size());
  const size_t expected = lengthKnown && built.status == 0 ? built.expectedReply : received.size();

  std::vector<uint8_t> reply(received.begin(), received.end());
  const std::vector<uint8_t> before = area;
  const int result = checkReply(framing, request, reply.data(), reply.size(), expected, area.data());
  if (result != 0) FUZZ_CHECK(area == before);  // a refused reply leaves the data area alone
  // No reply passes for a request the library refuses (a broadcast awaits none).
  if (result == 0 && expected != 0) FUZZ_CHECK(built.status == 0);
  checkReply(framing, request, reply.data(), reply.size(), expected, nullptr);
  return 0;
}
