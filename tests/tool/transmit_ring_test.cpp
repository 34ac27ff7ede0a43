/*
 * Tests the transmit ring kept in Form1Model and the link start helpers. The ring starts with one
 * queued identification read and holds at most 255 entries. A push into a full ring is refused and
 * reported through the model's messageBox. Entries come out in the order they went in, even after
 * the indices wrap. StartRead and StartWrite are checked against a fake link for the state they
 * set up and for refusing a busy or absent link.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "fake_link.h"
#include "tool/link/link_requests.h"
#include "tool/link/transmit_ring.h"
#include "tool/model/form1_model.h"

namespace {

class RingTest : public testing::Test {
 protected:
  void SetUp() override {
    // Collects every message box text so a test can check that a full ring reports itself once and
    // that queuing that succeeds shows nothing.
    f.messageBox = [this](const QString& text) { messages << text; };
  }
  Form1Model f;
  QStringList messages;
};

// The start state has tail 0, head 1 and count 1, with the identification read (ParamIndex 0,
// RequestCode 7) at place 1.
TEST_F(RingTest, StartsWithTheIdentificationRead) {
  const TransmitRing& ring = f.transmitRing;
  EXPECT_EQ(ring.RingTail, 0);
  EXPECT_EQ(ring.RingHead, 1);
  EXPECT_EQ(ring.RingCount, 1);
  EXPECT_EQ(ring.Pending(), 1);
  EXPECT_EQ(ring.At(1).ParamIndex, 0);
  EXPECT_EQ(ring.At(1).RequestCode, 7);
}

TEST_F(RingTest, HoldsTwoHundredFiftyFiveAndRefusesTheNextVisibly) {
  // Zeroing all three indices empties the ring, so the loop can fill all kUsablePlaces (255, as
  // Pending confirms) from a known origin.
  f.transmitRing.RingTail = 0;
  f.transmitRing.RingHead = 0;
  f.transmitRing.RingCount = 0;
  for (int i = 0; i < TransmitRing::kUsablePlaces; ++i) {
    ASSERT_TRUE(QueueTransmit(f, static_cast<int16_t>(i), 2)) << i;
  }
  EXPECT_TRUE(messages.isEmpty());
  // A copy taken before the refused push, so head, tail and count can be compared after it.
  const TransmitRing before = f.transmitRing;
  EXPECT_EQ(before.Pending(), 255);

  // Push 256 fails, shows exactly one message and moves no index.
  EXPECT_FALSE(QueueTransmit(f, 999, 1));
  ASSERT_EQ(messages, QStringList{"Transmit Buffer Full, Try Again"});
  EXPECT_EQ(f.transmitRing.RingHead, before.RingHead);
  EXPECT_EQ(f.transmitRing.RingTail, before.RingTail);
  EXPECT_EQ(f.transmitRing.RingCount, before.RingCount);
  // Nothing was overwritten: every entry comes out as it went in, oldest first.
  for (int i = 0; i < TransmitRing::kUsablePlaces; ++i) {
    RingEntry entry;
    ASSERT_TRUE(f.transmitRing.TakeNext(entry));
    EXPECT_EQ(entry.ParamIndex, i);
    EXPECT_EQ(entry.RequestCode, 2);
  }
  // After 255 takes the ring is empty, and TakeNext returns false.
  RingEntry none;
  EXPECT_FALSE(f.transmitRing.TakeNext(none));
}

// The identification entry already fills one place, so 254 more bring the count to 255 and the
// next push is the one refused.
TEST_F(RingTest, FromTheStartStateTwoHundredFiftyFourMoreFit) {
  for (int i = 0; i < 254; ++i) ASSERT_TRUE(QueueTransmit(f, 0, 4));
  EXPECT_FALSE(QueueTransmit(f, 0, 4));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(f.transmitRing.RingCount, 255);
}

// Taking the identification entry first empties the ring. Three rounds of 200 in and 200 out move
// 600 entries through 255 places, so the indices must wrap, and each round still comes out as 0 to
// 199.
TEST_F(RingTest, KeepsOrderAcrossTheWrap) {
  RingEntry entry;
  ASSERT_TRUE(f.transmitRing.TakeNext(entry));
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(QueueTransmit(f, static_cast<int16_t>(i), 3));
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(f.transmitRing.TakeNext(entry));
      EXPECT_EQ(entry.ParamIndex, i);
    }
    EXPECT_TRUE(f.transmitRing.Empty());
  }
  EXPECT_TRUE(messages.isEmpty());
}

// Reset drops the ten queued requests. Only the RequestCode 7 entry is left, and after taking it
// the ring is empty.
TEST_F(RingTest, ResetLeavesOnlyTheIdentificationRead) {
  for (int i = 0; i < 10; ++i) QueueTransmit(f, 1, 2);
  f.transmitRing.ResetToIdentification();
  RingEntry entry;
  ASSERT_TRUE(f.transmitRing.TakeNext(entry));
  EXPECT_EQ(entry.RequestCode, 7);
  EXPECT_TRUE(f.transmitRing.Empty());
}

// A default StartRead clears the result code to 0, turns continuous off and enables the link. A
// read passed false keeps the previous result code. A busy link or a null Ostrel1 makes both
// starts return false without recording a transaction, so started stays at 3.
TEST(StartRequest, SetsTheTransactionUpOnlyWhenTheLinkIsFree) {
  Form1Model f;
  FakeOstrel link;
  f.Ostrel1 = &link;

  // Opposite states are preset so the test can see that the first read changes each of them.
  link.setResultCode(5);
  link.setContinuous(true);
  link.setEnabled(false);
  ASSERT_TRUE(StartRead(f, 40001, 21));
  ASSERT_EQ(link.started.size(), 1u);
  EXPECT_EQ(link.started[0].pointAddress, 40001);
  EXPECT_EQ(link.started[0].dataLength, 21);
  EXPECT_EQ(link.resultCode(), 0);
  EXPECT_FALSE(link.continuous());
  EXPECT_TRUE(link.enabled());

  link.setResultCode(5);
  ASSERT_TRUE(StartRead(f, 40101, 8, false));  // the monitoring read keeps the last result
  EXPECT_EQ(link.resultCode(), 5);

  ASSERT_TRUE(StartWrite(f, 40002, -3));
  EXPECT_TRUE(link.started.back().isWrite);
  EXPECT_EQ(link.started.back().value, -3);
  EXPECT_EQ(link.started.back().pointAddress, 40002);

  link.busyFlag = true;
  EXPECT_FALSE(StartRead(f, 40001, 1));
  EXPECT_FALSE(StartWrite(f, 40001, 1));
  EXPECT_EQ(link.started.size(), 3u);

  f.Ostrel1 = nullptr;
  EXPECT_FALSE(StartRead(f, 40001, 1));
}

}  // namespace
