/*
 * Maps a framing number to its operation table; any unrecognised framing gets RTU, and kBareOps is
 * never returned here.
 */
#include "codec/framing_ops.h"

#include "brennix/brennix.h"

namespace brennix::codec::detail {

const FramingOps& framingOps(uint16_t framing) {
  return framing == MB_FRAMING_ASCII || framing == MB_FRAMING_DANIELS_ASCII ? kAsciiOps : kRtuOps;
}

}  // namespace brennix::codec::detail
