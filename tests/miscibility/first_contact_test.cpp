#include "miscibility/first_contact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equilibrium/pt_flash.h"
#include "platform/script.h"
#include "tests/miscibility/swelling_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;
using namespace swelling_test;

constexpr double kT = 344.26;  // K
constexpr char kTitle[] = "First contact miscible !";
constexpr char kText[] =
    "A quick screening indicates that the displacement is first contact miscible| Do you wish "
    "to continue ?";

ScriptItem reply(int code) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = code;
  return item;
}

class FirstContact : public ::testing::Test {
 protected:
  void SetUp() override {
    // CO2 into nC10: mixtures in two phases up to about 141 atm (the
    // critical pressure of the binary at this temperature)
    oil_ = load({kCO2, kNC10}, {0.05, 0.95}, 3, kT);
    gas_ = from({1.0, 0.0});
  }
  void TearDown() override {
    script_clear();
    first_contact_flash = saved_;
  }
  int screen(double p) {
    fluid.flash_calls = 0;
    int proceed = -1;
    first_contact_screen(2, oil_, gas_, kT, p, proceed);
    return proceed;
  }
  CompVec oil_, gas_;
  first_contact_flash_call saved_ = first_contact_flash;
};

TEST_F(FirstContact, MiscibleAboveTheCriticalPressureAsksOnce) {
  for (const auto& [answer, proceed] : {std::pair{6, 1}, std::pair{7, 0}}) {
    script_set({reply(answer)});
    EXPECT_EQ(screen(160.0), proceed) << "reply " << answer;
    EXPECT_EQ(fluid.flash_calls, 100);
    EXPECT_TRUE(script_exhausted());
    EXPECT_FALSE(script_failed());
    const std::vector<std::string> lines = transcript_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string(kTitle) + " | " + kText), std::string::npos) << lines[0];
    script_clear();
  }
}

TEST_F(FirstContact, SplitWithoutAQuestion) {
  script_set({});
  // Inside the two-phase range of the line
  EXPECT_EQ(screen(120.0), 1);
  EXPECT_GT(fluid.flash_calls, 1);
  // Below the oil's bubble point the first mixture splits: one flash
  EXPECT_EQ(screen(5.0), 1);
  EXPECT_EQ(fluid.flash_calls, 1);
  EXPECT_TRUE(transcript_lines().empty());
  EXPECT_FALSE(script_failed());
}

// Stand-in flash: records the mixtures and splits only the gas itself.
std::vector<CompVec> flashed;
void gas_only_splits(double, double, VecView<const double> z, VecView<double>, VecView<double>,
                     double&, double&, double&, int& flag, int&) {
  CompVec c;
  for (std::ptrdiff_t i = 1; i <= z.size(); ++i) c(int(i)) = z(i);
  flashed.push_back(c);
  flag = z(2) < 1e-20 ? 1 : 0;
}

TEST_F(FirstContact, MixturesOfTheSweep) {
  flashed.clear();
  first_contact_flash = &gas_only_splits;
  script_set({});
  EXPECT_EQ(screen(100.0), 1);
  EXPECT_TRUE(transcript_lines().empty());
  ASSERT_EQ(flashed.size(), 100u);
  // The pure oil is never flashed; the first mixture holds 1 % gas, the last
  // is the gas, each component with 1e-25 added
  EXPECT_EQ(flashed.front()(1), 0.99 * 0.05 + 1e-25 + 0.01);
  EXPECT_EQ(flashed.front()(2), 0.99 * 0.95 + 1e-25);
  EXPECT_EQ(flashed.back()(1), 1.0 + 1e-25);
  EXPECT_EQ(flashed.back()(2), 1e-25);
  const double f = 37 * 0.01;
  EXPECT_EQ(flashed[36](1), (1.0 - f) * 0.05 + 1e-25 + f);
}

}  // namespace
}  // namespace varnok
