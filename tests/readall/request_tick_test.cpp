// The scheduler tick: one request start per tick, the wait and its limit, the polls when the
// queue has drained, and a late answer that must not be taken for the next request.
#include "exchange_fixture.h"
#include "tool/link/link_requests.h"
#include "tool/model/governor_requests.h"
#include "tool/model/monitoring.h"
#include "tool/model/request_tick.h"

namespace {

class RequestTick : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    dropQueuedRequests();
    f.transmitRing.RingCount = 0;
  }
};

TEST_F(RequestTick, StartsOneRequestPerTickInQueueOrder) {
  reply = Reply::Silent;
  for (int p : {3, 1, 2}) QueueTransmit(f, static_cast<int16_t>(p), kReadSingleValue);
  f.paramCount = 40;
  Timer1_Timer(f);
  ASSERT_EQ(link.started.size(), 1u);
  EXPECT_EQ(link.started[0].pointAddress, 40004);
  EXPECT_EQ(f.RequestState, kReadSingleValue);
  EXPECT_EQ(f.RequestArg, 3);
  link.answerRead();  // ReadDone releases the state
  Timer1_Timer(f);
  Timer1_Timer(f);  // waits for the second request
  EXPECT_EQ(link.started.size(), 2u);
  EXPECT_EQ(link.started[1].pointAddress, 40002);
}

TEST_F(RequestTick, UnansweredRequestIsGivenUpOnTheSixthTick) {
  QueueTransmit(f, 0, kReadLegacyIdentification);
  QueueTransmit(f, 0, kReadIdentification);
  Timer1_Timer(f);
  ASSERT_EQ(f.RequestState, kReadLegacyIdentification);
  for (int tick = 1; tick <= 5; ++tick) {
    Timer1_Timer(f);
    EXPECT_EQ(f.WaitTicks, tick);
    EXPECT_EQ(f.RequestState, kReadLegacyIdentification);
  }
  Timer1_Timer(f);
  EXPECT_EQ(f.RequestState, 0);
  EXPECT_EQ(f.WaitTicks, 0);
  EXPECT_EQ(link.started.size(), 1u);
  Timer1_Timer(f);  // the queue moves on
  EXPECT_EQ(f.RequestState, kReadIdentification);
  EXPECT_EQ(link.started.size(), 2u);
}

TEST_F(RequestTick, WaitsWhileAGivenUpTransactionIsStillOnTheLink) {
  f.paramCount = 40;
  QueueTransmit(f, 0, kReadDefaults);
  QueueTransmit(f, 0, kReadMaximums);
  Timer1_Timer(f);
  link.busyFlag = true;
  for (int i = 0; i < 6; ++i) Timer1_Timer(f);
  ASSERT_EQ(f.RequestState, 0);  // given up, but the control still waits for its answer
  for (int i = 0; i < 10; ++i) Timer1_Timer(f);
  EXPECT_EQ(link.started.size(), 1u);
  EXPECT_EQ(f.transmitRing.Pending(), 1);

  // Its late answer comes while nothing is outstanding: no handler takes it for the maximums.
  link.busyFlag = false;
  link.setValues({7, 7, 7});
  link.answerRead();
  EXPECT_EQ(cell(0, ParamColumn::Maximum), "");
  Timer1_Timer(f);
  ASSERT_EQ(link.started.size(), 2u);
  EXPECT_EQ(link.started[1].pointAddress, 40501);
}

TEST_F(RequestTick, PollsWhenTheQueueHasDrained) {
  f.monitoredCount = 8;
  Timer1_Timer(f);
  EXPECT_TRUE(f.transmitRing.Empty());  // monitoring off: nothing is polled

  f.autoReadOn = true;
  reply = Reply::Answer;
  serve(1);  // drained: a status poll is queued and the lamp follows the blink
  EXPECT_EQ(f.transmitRing.Pending(), 1);
  const uint32_t lamp = f.Shape1.fillColor;
  serve(1);  // the poll goes out (and is answered); the next one is queued in the same tick
  ASSERT_EQ(link.started.size(), 1u);
  EXPECT_EQ(link.started[0].pointAddress, 40101);
  EXPECT_EQ(link.started[0].dataLength, 8);
  EXPECT_NE(f.Shape1.fillColor, lamp);
  serve(10);
  EXPECT_EQ(link.started.size(), 11u);  // one poll per tick, never more

  f.mnuViewRecorder.checked = true;  // the chart poll takes precedence
  serve(3);
  EXPECT_EQ(link.started.back().pointAddress, 40201);
  EXPECT_EQ(link.started.back().dataLength, 30);
}

TEST_F(RequestTick, ChartBlinksRedWhileItsLimitWarningStands) {
  std::vector<uint32_t> colours;
  for (bool warning : {false, false, true, true, true}) {
    f.chart.limitExceeded = warning;
    Timer1_Timer(f);
    colours.push_back(f.chart.Strip1.BackColor());
  }
  const uint32_t black = StripChart::kBlack;
  const uint32_t red = StripChart::kRed;
  EXPECT_EQ(colours, (std::vector<uint32_t>{black, black, red, black, red}));
}

TEST_F(RequestTick, ReadsOfNothingAndUnknownCodesStartNothing) {
  f.paramCount = 0;
  f.monitoredCount = 0;
  for (int32_t code : std::initializer_list<int32_t>{kReadParameterValues, kReadStatusValues, kReadDefaults, 0, 14, -3, 99}) {
    QueueTransmit(f, 0, code);
  }
  QueueTransmit(f, 5, kReadSingleValue);  // no parameter 6 while paramCount is 0
  for (int i = 0; i < 10; ++i) Timer1_Timer(f);
  EXPECT_TRUE(link.started.empty());
  EXPECT_EQ(f.RequestState, 0);
  EXPECT_TRUE(f.transmitRing.Empty());
}

TEST_F(RequestTick, FunctionCodeRegisterFollowsTheIdentificationTexts) {
  struct Case {
    const char* model;
    const char* software;
    const char* hardware;
    int32_t reg;
  };
  // The texts are joined as they stand: "763" & "0" & "00" is "763000" as well.
  for (const Case& c : {Case{"7630", "0", "0", 40025}, Case{"7710", "0", "0", 40025},
                        Case{"8400", "23", "12", 40701}, Case{"7630", "00", "0", 40701},
                        Case{"763", "0", "00", 40025}, Case{"7630", "0", "1", 40701}, Case{"", "", "", 40701}}) {
    f.txtrd_model_num = c.model;
    f.txtrd_version_num = c.software;
    f.txtrd_hardware_num = c.hardware;
    EXPECT_EQ(FunctionCodeRegister(f), c.reg) << c.model << "/" << c.software << "/" << c.hardware;
  }
}

TEST_F(RequestTick, FunctionCodeWriteSendsTheBoxOrNothing) {
  f.txtrd_model_num = "7710";
  f.txtrd_version_num = "0";
  f.txtrd_hardware_num = "0";
  f.txtFunctionCode.text = "9";
  QueueTransmit(f, 0, kWriteFunctionCode);
  serveUntilIdle();
  f.txtFunctionCode.text = "nine";
  QueueTransmit(f, 0, kWriteFunctionCode);
  serveUntilIdle();
  ASSERT_EQ(link.started.size(), 1u);
  EXPECT_EQ(link.started[0].value, 9);
  EXPECT_TRUE(link.started[0].isWrite);
  EXPECT_EQ(link.started[0].pointAddress, 40025);
}

}  // namespace
