// State of the tool's longer exchanges with the governor: how far a Read All has got, the identity
// kept during the check before Write All, and the writes of a Write All that went wrong.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

enum class ReadAllPhase : uint8_t {
  Idle,           // no identification answered since start-up
  Identifying,    // identification reads (request codes 7, 6, 8) under way
  ReadingBlocks,  // configuration loaded; values, defaults, limits and function code queued
  Finished,       // every queued block read has been answered or given up
  Failed,         // the identification went unanswered or was refused; nothing is read
};

struct ReadAllProgress {
  ReadAllPhase phase = ReadAllPhase::Idle;
  int blocksPending = 0;  // block reads queued and not yet ended
  int blocksFailed = 0;   // block reads given up without an answer
};

// Model and software number the governor reported while the check waits for its hardware block.
struct IdentityCheck {
  int16_t model = 0;
  int16_t software = 0;
};

// A parameter that Write All did not get to the governor, and why.
struct FailedWrite {
  int16_t param = 0;
  QString reason;
};

// How the last Write All ended.
enum class WriteAllEnd : uint8_t {
  None,               // none has ended since the button was last pressed
  Written,            // every queued write was confirmed
  WritesFailed,       // the writes ended and `failed` names those that did not reach the governor
  NothingToWrite,     // the governor has no present parameter
  DifferentGovernor,  // the check found another governor: nothing written, a Read All started
  CheckUnanswered,    // the check went unanswered: nothing written
  NothingLoaded,      // no governor's configuration was loaded: nothing checked or written
};

struct WriteAllRun {
  int16_t inFlight = -1;  // parameter whose write is on the link; -1 none
  std::vector<FailedWrite> failed;  // kept after the end until the next Write All
  WriteAllEnd end = WriteAllEnd::None;
};

struct GovernorExchange {
  ReadAllProgress readAll;
  // Times the identification chain was started again because the read at 40901 failed.
  int identificationRestarts = 0;
  IdentityCheck check;
  WriteAllRun writeAll;
};
