// The Timer1 tick that drives all governor traffic: it waits for the outstanding request (and
// gives it up after the sixth tick without an answer), else starts the next queued request by
// its code, and queues the chart or status poll when the queue has drained. One request start
// per tick at most.
#pragma once

#include <cstdint>

class Form1Model;

// Ticks a request may wait; on the next one it is given up.
inline constexpr int16_t kMaxWaitTicks = 5;

// One tick of Timer1.
void Timer1_Timer(Form1Model& f);

// A request that ended without its answer (given up by the tick, or never started): the chain
// it belonged to learns of it.
void RequestGivenUp(Form1Model& f, int32_t code);
