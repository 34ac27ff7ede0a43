// Link controls for tests: they record what the tool asked and let the test play the answers.
#pragma once

#include <vector>

#include "control/ostrel.h"
#include "control/serial.h"

class FakeOstrel : public Ostrel {
 public:
  struct Started {
    int32_t pointAddress;
    int16_t dataLength;
    bool isWrite;
    int16_t value;
  };

  bool busyFlag = false;
  std::vector<Started> started;
  int connects = 0;
  int disconnects = 0;

  bool busy() const override { return busyFlag; }
  bool ReadData() override {
    started.push_back({pointAddress(), dataLength(), false, 0});
    return true;
  }
  void setData0(int16_t value) override { started.push_back({pointAddress(), 1, true, value}); }
  void Connect(bool) override { ++connects; }
  void Disconnect() override { ++disconnects; }

  void setValues(const std::vector<int16_t>& values) {
    for (size_t i = 0; i < values.size() && i < data_.size(); ++i) data_[i] = values[i];
  }
  // Ends the outstanding transaction with the given result.
  void answerRead(int16_t result = 0) {
    setResultCode(result);
    emit ReadDone();
  }
  void fail(int16_t result) {
    setResultCode(result);
    emit CommError();
  }
};

class FakeSerial : public Serial {
 public:
  int opens = 0;
  void Open() override { ++opens; }
};
