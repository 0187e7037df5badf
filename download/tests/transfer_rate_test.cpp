#include "download/transfer_rate.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

TEST(TransferRate, MeasuresRecentSpeedAndSmoothsTheTimeLeft) {
  TransferRate rate;
  EXPECT_EQ(rate.bytes_per_second(), 0);
  rate.add(0.0, 0);
  EXPECT_FALSE(rate.seconds_left(1000).has_value());
  for (int i = 1; i <= 10; ++i) rate.add(i * 0.5, i * 50);  // 100 bytes/s
  EXPECT_DOUBLE_EQ(rate.bytes_per_second(), 100);
  EXPECT_NEAR(*rate.seconds_left(1500), 10.0, 1e-9);  // 1000 bytes left
  EXPECT_FALSE(rate.seconds_left(-1).has_value());

  // A sudden burst moves the estimate only part of the way.
  rate.add(5.5, 1500);
  const double after_burst = *rate.seconds_left(2000);
  EXPECT_GT(after_burst, 2.0);
  EXPECT_LT(after_burst, 10.0);
  EXPECT_EQ(*rate.seconds_left(1500), 0.0);
}

TEST(TransferRate, ForgetsOldSamplesAndRestarts) {
  TransferRate rate;
  rate.add(0, 0);
  rate.add(1, 1000);  // fast start
  for (int i = 2; i <= 10; ++i) rate.add(i, 1000 + (i - 1) * 10);  // then 10 bytes/s
  EXPECT_NEAR(rate.bytes_per_second(), 10, 1e-9);
  rate.add(11, 0);  // started again
  EXPECT_EQ(rate.bytes_per_second(), 0);
}

}  // namespace
}  // namespace tolvaren
