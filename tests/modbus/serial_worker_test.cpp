// The serial worker end to end against a libmodbus RTU slave on a pseudo-terminal: every
// function the slave knows, read and written through the library.
#include <gtest/gtest.h>

#include <vector>

#include "brennix/brennix.h"
#include "support/modbus_slave.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

class SerialWorkerTest : public testing::Test {
 protected:
  SerialWorkerTest() {
    for (int i = 0; i < ModbusSlave::kSize; ++i) {
      slave_.map().tab_bits[i] = static_cast<uint8_t>(i % 3 == 0);
      slave_.map().tab_input_bits[i] = static_cast<uint8_t>(i % 2 == 1);
      slave_.map().tab_registers[i] = static_cast<uint16_t>(1000 + i);
      slave_.map().tab_input_registers[i] = static_cast<uint16_t>(0xF000 + i);
    }
  }

  // Runs a started transaction to its end: returns its status and checks the conversation log
  // against the message's parameters.
  int32_t finish(size_t expectedSent) {
    const std::optional<Completion> done = window_.wait();
    if (!done) {
      ADD_FAILURE() << "no response message";
      return -1;
    }
    std::vector<uint16_t> log(done->lParam);
    EXPECT_EQ(ReadDebugData(id(), log.data(), static_cast<int32_t>(done->wParam),
                            static_cast<int32_t>(log.size())),
              static_cast<int32_t>(log.size()));
    EXPECT_GE(log.size(), expectedSent);
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i] < 256, i < expectedSent) << "entry " << i << " of the conversation";
    }
    return MODBUSResponse(id(), nullptr, nullptr, 0);
  }

  int32_t id() const { return connection_.id(); }

  PtyPort port_{1};
  ModbusSlave slave_{port_.masterFd()};
  ResponseWindow window_;
  ScopedConnection connection_{port_, MB_FRAMING_RTU, 2000, &window_};
};

TEST_F(SerialWorkerTest, ReadsEveryKindOfTable) {
  struct Case {
    uint8_t function;
    uint16_t start;
    uint16_t count;
    uint16_t (*expected)(const modbus_mapping_t&, int index);
  } const cases[] = {
      {1, 1, 19, [](const modbus_mapping_t& m, int i) -> uint16_t { return m.tab_bits[i]; }},
      {2, 8, 9, [](const modbus_mapping_t& m, int i) -> uint16_t { return m.tab_input_bits[i]; }},
      {3, 1, 10, [](const modbus_mapping_t& m, int i) -> uint16_t { return m.tab_registers[i]; }},
      {3, 100, 125,
       [](const modbus_mapping_t& m, int i) -> uint16_t { return m.tab_registers[i]; }},
      {4, 5, 3,
       [](const modbus_mapping_t& m, int i) -> uint16_t { return m.tab_input_registers[i]; }},
  };
  ASSERT_EQ(id(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << int{c.function} << " at " << c.start);
    const ModbusRequest request{1, c.function, c.start, c.count};
    ASSERT_EQ(PollMODBUS(id(), &request), MB_OK);
    ASSERT_EQ(finish(8), MB_OK);
    std::vector<uint16_t> values(c.count);
    ModbusRequest echoed{};
    ASSERT_EQ(MODBUSResponse(id(), &echoed, values.data(), c.count), MB_OK);
    EXPECT_EQ(echoed.function, c.function);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(values[i], c.expected(slave_.map(), c.start - 1 + i)) << "value " << i;
    }
  }
}

TEST_F(SerialWorkerTest, WritesReachTheSlave) {
  const uint16_t on = 1;
  const uint16_t word = 0xBEEF;
  const std::vector<uint16_t> coils = {1, 0, 1, 1, 0, 0, 0, 0, 1};  // nine: two bytes on the wire
  const std::vector<uint16_t> registers = {0x0102, 0x0304, 0xFFFF};
  struct Case {
    ModbusRequest request;
    const uint16_t* values;
    size_t frameLength;
  } const cases[] = {
      {{1, 5, 3, 1}, &on, 8},
      {{1, 6, 6, 1}, &word, 8},
      {{1, 15, 31, 9}, coils.data(), 11},
      {{1, 16, 51, 3}, registers.data(), 15},
  };
  slave_.map().tab_bits[2] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << int{c.request.function});
    ASSERT_EQ(WriteMODBUS(id(), &c.request, c.values), MB_OK);
    ASSERT_EQ(finish(c.frameLength), MB_OK);
  }
  const modbus_mapping_t& map = slave_.map();
  EXPECT_EQ(map.tab_bits[2], 1);
  EXPECT_EQ(map.tab_registers[5], 0xBEEF);
  for (size_t i = 0; i < coils.size(); ++i) EXPECT_EQ(map.tab_bits[30 + i], coils[i]) << i;
  EXPECT_EQ(map.tab_bits[39], 1);  // set before, and not one of the nine
  for (size_t i = 0; i < registers.size(); ++i) {
    EXPECT_EQ(map.tab_registers[50 + i], registers[i]) << i;
  }
}

TEST_F(SerialWorkerTest, ExceptionFromTheSlaveIsTheStatus) {
  // Register 300 lies beyond the slave's map: illegal data address (2). The reply is shorter
  // than expected, so it is taken when the time-out has passed.
  const ModbusRequest request{1, 3, 300, 2};
  ASSERT_EQ(PollMODBUS(id(), &request), MB_OK);
  EXPECT_EQ(finish(8), 2);
}

}  // namespace
}  // namespace brennix_test
