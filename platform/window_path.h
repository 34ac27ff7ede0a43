// Naming and liveness of message-window endpoints (internal to the platform library).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform::window_path {

// A handle carries its owner's process id in the high 22 bits and a per-process counter in the
// low 10 bits, so two live processes never pick the same handle.
constexpr unsigned kCounterBits = 10;
constexpr uint32_t kCounterMask = (1u << kCounterBits) - 1;

inline pid_t ownerPid(uint32_t handle) { return static_cast<pid_t>(handle >> kCounterBits); }

// The endpoints live in <runtimeDir>/windows (runtime_folder::open(kWindowsFolder)), each named
// by its handle in decimal; every call below works relative to that folder's descriptor.
inline constexpr char kWindowsFolder[] = "windows";
std::string endpointName(uint32_t handle);

enum class Endpoint { Live, Stale, Missing };

// Opens the endpoint for writing without blocking. Returns the descriptor (>= 0) for a live
// window; otherwise -1 with `state` telling whether the file is stale (no reader) or missing.
int openForWriting(int dirFd, const std::string& name, Endpoint& state);

// Removes a stale endpoint file when the process that owned it is gone; a live owner with the
// same pid replaces the file itself when it makes a window of that handle.
void removeIfOwnerGone(int dirFd, const std::string& name, uint32_t handle);

// Removes every stale endpoint (and half-made one) left by processes that died.
void sweepStale(int dirFd);

// True when the folder holds a live endpoint owned by another process than this one.
bool liveWindowOfOtherProcess(int dirFd);

}  // namespace platform::window_path
