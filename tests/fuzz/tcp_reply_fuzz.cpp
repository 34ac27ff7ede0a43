// The byte stream of a Modbus TCP connection, arriving in pieces, cut into MBAP frames and each
// usable frame's ADU checked against the request, as the library's TCP link does.
// Input: framing (low 2 bits), slave, function, start register (2), count (2), the size of the
// pieces the stream arrives in (0: all at once), then the stream.
#include <cstring>
#include <vector>

#include "request_input.h"
#include "tcp/reply_assembler.h"

using namespace brennix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto [framing, request] = fuzz::readRequest(in);
  const size_t piece = in.byte();

  // The first request's identifier, as the library sends it.
  const uint8_t awaited[2] = {1, 0};
  ReplyAssembler assembler;
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, 0xA5);
  std::vector<uint8_t> transparent(MB_TRANSPARENT_MAX);
  while (!in.empty()) {
    FUZZ_CHECK(assembler.room() > 0);
    const auto part = in.take(std::min(piece == 0 ? in.remaining() : piece, assembler.room()));
    std::memcpy(assembler.space(), part.data(), part.size());
    assembler.added(part.size());
    while (const auto frame = assembler.next(awaited)) {
      if (frame->adu == nullptr) {
        FUZZ_CHECK(!mbap::usable(frame->header));
        continue;
      }
      const size_t length = frame->header.length;
      FUZZ_CHECK(length <= mbap::kMaxAduBytes && length <= transparent.size());
      std::memcpy(transparent.data(), frame->adu, length);  // a transparent transaction's copy
      const std::vector<uint8_t> before = area;
      if (codec::checkReplyAdu(framing, request, frame->adu, length, area.data()) != 0) {
        FUZZ_CHECK(area == before);
      }
    }
  }
  return 0;
}
