/*
 * Checks that the formatting functions give the text that Fortran output rules call for. The first
 * tests cover single fields through the fmt functions, the next ones whole format strings through
 * fortran_write and its error codes, and the last ones list-directed output through list_real_text
 * and ListWriter. Expected texts are compared blank for blank, since alignment and width are part
 * of the result. A sweep over pseudorandom doubles adds the general rules of exact width and
 * correct reading back.
 */
#include "core/fortran_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/arrays.h"

namespace varnok {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The got text is made while the table is built, so the calls of a table have run before its first
// comparison; name says which row failed.
struct FieldCase {
  const char* name;
  std::string got;
  const char* want;
};

void check(const std::vector<FieldCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// A number that does not fit turns into asterisks, and the sign takes a place: -1234 fills five,
// -12345 would need six. A third argument sets the least number of digits, and zero digits leave a
// zero blank. The most negative value has no positive counterpart in its type, so its digits
// cannot come from plain negation.
TEST(FortranFormat, IntegerFields) {
  check({
      {"I5", fmt_i(15, 5), "   15"},
      {"I5 negative", fmt_i(-15, 5), "  -15"},
      {"I5 exactly full", fmt_i(-1234, 5), "-1234"},
      {"I5 overflow", fmt_i(123456, 5), "*****"},
      {"I5 negative overflow", fmt_i(-12345, 5), "*****"},
      {"I3 zero", fmt_i(0, 3), "  0"},
      {"I5.3", fmt_i(5, 5, 3), "  005"},
      {"I5.3 negative", fmt_i(-5, 5, 3), " -005"},
      {"I3.0 of zero is blank", fmt_i(0, 3, 0), "   "},
      {"I2 as a label", fmt_i(7, 2), " 7"},
      {"I0", fmt_i(42, 0), "42"},
      {"I20 of the most negative", fmt_i(LLONG_MIN, 20), "-9223372036854775808"},
  });
}

// The zero before the point is given up only when the field is too narrow for it: -0.5 with two
// decimals is -0.50 in five places, -.50 in four and asterisks in three. With no decimals a value
// below one must keep its zero, as a lone point is no number, so one place is never enough.
TEST(FortranFormat, FixedFields) {
  check({
      {"F8.3", fmt_f(3.14159, 8, 3), "   3.142"},
      {"F8.2 report temperature", fmt_f(374.85, 8, 2), "  374.85"},
      {"F9.4 grid text", fmt_f(126.2, 9, 4), " 126.2000"},
      {"F12.3 file field", fmt_f(374.85, 12, 3), "     374.850"},
      {"F8.4 negative", fmt_f(-0.0079, 8, 4), " -0.0079"},
      {"leading zero when there is room", fmt_f(0.5, 4, 2), "0.50"},
      {"leading zero dropped when narrow", fmt_f(0.5, 3, 2), ".50"},
      {"negative with zero", fmt_f(-0.5, 5, 2), "-0.50"},
      {"negative without zero", fmt_f(-0.5, 4, 2), "-.50"},
      {"negative too narrow", fmt_f(-0.5, 3, 2), "***"},
      {"d = 0", fmt_f(12.4, 5, 0), "  12."},
      {"d = 0 below one", fmt_f(0.4, 2, 0), "0."},
      {"w = 1 never fits", fmt_f(0.4, 1, 0), "*"},
      {"overflow", fmt_f(12345.678, 8, 3), "********"},
      {"just fits", fmt_f(1234.5678, 8, 3), "1234.568"},
      {"huge value", fmt_f(1e20, 6, 1), "******"},
      {"large value", fmt_f(123456789.0, 12, 2), "123456789.00"},
      {"F0.2", fmt_f(0.5, 0, 2), "0.50"},
      {"F0.3 negative", fmt_f(-12.5, 0, 3), "-12.500"},
  });
}

// Rounding works on the stored binary value, not on the decimal in the source: 2.675 is stored
// slightly low and gives 2.67, while 0.125 is stored exactly and its tie goes to the even digit,
// 0.12. The width can be judged only after rounding, as 9.9996 becomes 10.000 and needs six
// places, not five.
TEST(FortranFormat, RoundingFollowsTheExactBinaryValue) {
  check({
      {"2.675 is below the half", fmt_f(2.675, 5, 2), " 2.67"},
      {"1.005 is below the half", fmt_f(1.005, 5, 2), " 1.00"},
      {"0.15 is below the half", fmt_f(0.15, 4, 1), " 0.1"},
      {"0.45 is above the half", fmt_f(0.45, 4, 1), " 0.5"},
      {"exact tie 0.125 to even", fmt_f(0.125, 5, 2), " 0.12"},
      {"exact tie 0.375 to even", fmt_f(0.375, 5, 2), " 0.38"},
      {"exact tie 2.5 to even", fmt_f(2.5, 3, 0), " 2."},
      {"exact tie 3.5 to even", fmt_f(3.5, 3, 0), " 4."},
      {"carry into a new digit", fmt_f(9.9996, 6, 3), "10.000"},
      {"carry overflows the field", fmt_f(9.9996, 5, 3), "*****"},
      {"E rounds up above the half", fmt_e(0.12345, 10, 4), "0.1235E+00"},
      {"E carry into the exponent", fmt_e(9.99995, 10, 4), "0.1000E+02"},
      {"ES below the half", fmt_es(0.00012345, 12, 3), "   1.234E-04"},
  });
}

// The sign must come from the sign bit, since -0.0 < 0 is false, and it stays when rounding leaves
// only zeros.
TEST(FortranFormat, NegativeZeroKeepsItsSign) {
  check({
      {"F of -0.0", fmt_f(-0.0, 5, 2), "-0.00"},
      {"F of a negative value rounding to zero", fmt_f(-0.001, 5, 2), "-0.00"},
      {"F of +0.0", fmt_f(0.0, 5, 2), " 0.00"},
      {"E of -0.0", fmt_e(-0.0, 12, 4), " -0.0000E+00"},
      {"E of 0.0", fmt_e(0.0, 12, 4), "  0.0000E+00"},
      {"ES of 0.0", fmt_es(0.0, 10, 3), " 0.000E+00"},
  });
}

// The long word is used as soon as it fits: Infinity from width 8, -Infinity from 9. Below that
// come Inf from 3 and -Inf from 4, then asterisks. The number of decimals plays no part.
TEST(FortranFormat, NanAndInfinityInTheField) {
  check({
      {"F NaN", fmt_f(kNaN, 10, 4), "       NaN"},
      {"F NaN exactly", fmt_f(kNaN, 3, 1), "NaN"},
      {"F NaN too narrow", fmt_f(kNaN, 2, 1), "**"},
      {"F +Inf wide", fmt_f(kInf, 10, 4), "  Infinity"},
      {"F +Inf in 8", fmt_f(kInf, 8, 1), "Infinity"},
      {"F +Inf narrow", fmt_f(kInf, 5, 1), "  Inf"},
      {"F +Inf in 3", fmt_f(kInf, 3, 1), "Inf"},
      {"F -Inf wide", fmt_f(-kInf, 10, 4), " -Infinity"},
      {"F -Inf in 9", fmt_f(-kInf, 9, 1), "-Infinity"},
      {"F -Inf in 8", fmt_f(-kInf, 8, 1), "    -Inf"},
      {"F -Inf in 3", fmt_f(-kInf, 3, 1), "***"},
      {"E NaN", fmt_e(kNaN, 12, 4), "         NaN"},
      {"ES -Inf", fmt_es(-kInf, 12, 4), "   -Infinity"},
      {"G NaN", fmt_g(kNaN, 12, 4), "         NaN"},
      {"list-directed NaN", list_real_text(kNaN), "NaN"},
      {"list-directed -Inf", list_real_text(-kInf), "-Infinity"},
  });
}

// The mantissa lies between 0.1 and 1, so 1e-100 is 0.1E-99 and keeps its E, while 1.5e-101 is
// 0.15 with exponent -100 and drops the E to make room. A given exponent width is binding, and too
// large an exponent then fills the field with asterisks. A scale factor moves the point and lowers
// the exponent to match: 1 turns 0.1235E+04 into 1.2346E+03, with one digit more.
TEST(FortranFormat, ExponentFields) {
  check({
      {"E12.4 of the line templates", fmt_e(1234.56, 12, 4), "  0.1235E+04"},
      {"E12.4 of 1.0", fmt_e(1.0, 12, 4), "  0.1000E+01"},
      {"E9.3", fmt_e(1e-6, 9, 3), "0.100E-05"},
      {"E10.4 exactly full", fmt_e(1234.56, 10, 4), "0.1235E+04"},
      {"E10.4 negative drops the zero", fmt_e(-1234.56, 10, 4), "-.1235E+04"},
      {"E9.4 drops the zero", fmt_e(1234.56, 9, 4), ".1235E+04"},
      {"E8.4 overflow", fmt_e(1234.56, 8, 4), "********"},
      {"three-digit exponent drops the E", fmt_e(1e100, 12, 4), "  0.1000+101"},
      {"negative three-digit exponent", fmt_e(1.5e-101, 12, 4), "  0.1500-100"},
      {"exponent -99 keeps the E", fmt_e(1e-100, 12, 4), "  0.1000E-99"},
      {"E12.4E3", fmt_e(1234.56, 12, 4, 3), " 0.1235E+004"},
      {"E12.4E2 exponent too wide", fmt_e(1e100, 12, 4, 2), "************"},
      {"1PE12.4", fmt_e(1234.56, 12, 4, 0, 1), "  1.2346E+03"},
      {"2PE12.4", fmt_e(1234.56, 12, 4, 0, 2), "  12.346E+02"},
      {"-1PE12.4", fmt_e(1234.56, 12, 4, 0, -1), "  0.0123E+05"},
      {"D12.4", fmt_d(1234.56, 12, 4), "  0.1235D+04"},
      {"ES12.4", fmt_es(1234.56, 12, 4), "  1.2346E+03"},
      {"ES12.3 negative", fmt_es(-0.00012345, 12, 3), "  -1.234E-04"},
      {"ES13.4E3", fmt_es(6.02e23, 13, 4, 3), "  6.0200E+023"},
  });
}

// The choice depends on the value after rounding to d digits: 9999.6 becomes 10000, which is no
// longer below 10^4, and takes the exponent form, while 0.099996 becomes 0.1000 and stays fixed.
// The fixed form leaves blank the places an exponent would take, four by default and five with a
// three-digit exponent, so 1.0 cannot fit in G5.4.
TEST(FortranFormat, GeneralFieldsChooseFixedOrExponent) {
  check({
      {"G12.4 four integer digits", fmt_g(1234.56, 12, 4), "   1235.    "},
      {"G12.4 beyond 10^d", fmt_g(12345.6, 12, 4), "  0.1235E+05"},
      {"G12.4 rounding up to 10^d", fmt_g(9999.6, 12, 4), "  0.1000E+05"},
      {"G12.4 below one", fmt_g(0.5, 12, 4), "  0.5000    "},
      {"G12.4 rounding up to 0.1", fmt_g(0.099996, 12, 4), "  0.1000    "},
      {"G12.4 below 0.1", fmt_g(0.05, 12, 4), "  0.5000E-01"},
      {"G12.4 zero", fmt_g(0.0, 12, 4), "   0.000    "},
      {"G12.4 pi", fmt_g(3.14159, 12, 4), "   3.142    "},
      {"G12.4E3 one", fmt_g(1.0, 12, 4, 3), "  1.000     "},
      {"G10.3E3 large", fmt_g(1e10, 10, 3, 3), "0.100E+011"},
      {"G5.4 overflow", fmt_g(1.0, 5, 4), "*****"},
  });
}

// A wide text field pads on the left, a narrow one keeps the leading characters.
TEST(FortranFormat, TextLogicalAndBlankFields) {
  check({
      {"A5 right-aligns", fmt_a("abc", 5), "  abc"},
      {"A3 cuts", fmt_a("abcdef", 3), "abc"},
      {"A as it is", fmt_a("abc  "), "abc  "},
      {"A2 of empty", fmt_a("", 2), "  "},
      {"L3", fmt_l(true, 3), "  T"},
      {"L1", fmt_l(false, 1), "F"},
      {"3X", fmt_x(3), "   "},
  });
}

// When values are left at the end of the format, a new record starts and the last group is used
// again with its repeat count: (A,2(I3)) puts x, 1 and 2 in the first record, 3 and 4 in the
// second. When values run out, literals are still written up to the next data item or colon.
// Blanks from X only move the position, so they vanish at the end of a record.
TEST(FortranFormat, FormatStrings) {
  check({
      {"mixed items", fortran_write("(A,F10.4,2X,I5)", "T=", 3.14159, 42), "T=    3.1416     42"},
      {"report line", fortran_write("(A,F8.2,1X,A3)", " Temperature  = ", 374.85, "K"),
       " Temperature  =   374.85   K"},
      {"file name A7,I2,A4", fortran_write("(A7,I2,A4)", "produce", 1, ".dat"), "produce 1.dat"},
      {"file name right-aligned word", fortran_write("(A7,I2,A4)", "inject", 1, ".dat"),
       " inject 1.dat"},
      {"method record", fortran_write("(I1,1X,I1)", 1, 0), "1 0"},
      {"lower case and blanks", fortran_write("( a , 2x , i3 )", "n", 7), "n    7"},
      {"repeat count", fortran_write("(3I4)", 1, 2, 3), "   1   2   3"},
      {"nested group", fortran_write("(1X,A3,2(2X,E12.4))", "C1", 0.5, -2.0),
       "  C1    0.5000E+00   -0.2000E+01"},
      {"reversion to the beginning", fortran_write("(I3)", 1, 2), "  1\n  2"},
      {"reversion to the last group", fortran_write("(A,2(I3))", "x", 1, 2, 3, 4),
       "x  1  2\n  3  4"},
      {"stops at a data item without value", fortran_write("(I3,' apples',I3,' pears')", 5),
       "  5 apples"},
      {"literal after the last item", fortran_write("(I3,' end')", 1), "  1 end"},
      {"doubled quote", fortran_write("('it''s',A)", "!"), "it's!"},
      {"slash", fortran_write("(A/A)", "a", "b"), "a\nb"},
      {"trailing slash gives an empty record", fortran_write("(I2/)", 1), " 1\n"},
      {"trailing blanks are not written", fortran_write("(A,5X)", "ab"), "ab"},
      {"colon", fortran_write("(I3,:,' more')", 1), "  1"},
      {"scale factor", fortran_write("(1PE12.4)", 1234.56), "  1.2346E+03"},
      {"scale factor and repeat", fortran_write("(1P2E11.3)", 1.0, 20.0), "  1.000E+00  2.000E+01"},
      {"ES and D", fortran_write("(ES10.3,D11.3)", 1.5, 1.5), " 1.500E+00  0.150D+01"},
      {"G by item type", fortran_write("(4G10.2)", 7, 2.5, true, "ab"),
       "         7   2.5             T        ab"},
      {"integer into F", fortran_write("(F6.2)", 3), "  3.00"},
      {"array arguments", fortran_write("(3F6.2)", std::vector<double>{1, 2, 3}),
       "  1.00  2.00  3.00"},
      {"no items", fortran_write("('title')"), "title"},
  });
  // One array argument supplies three items; v(2) is never set and prints as 0.0 because Vec
  // starts zeroed.
  Vec<double, 3> v;
  v(1) = 1.5;
  v(3) = -1.5;
  EXPECT_EQ(fortran_write("(1X,3F5.1)", v), "   1.5  0.0 -1.5");
}

TEST(FortranFormat, FormatErrorsAreReported) {
  std::vector<std::string> records;
  const FortranItem real_item(2.5);
  // A real under an integer field is reported, but the record is still produced, with asterisks in
  // the field.
  EXPECT_EQ(fortran_write_records("(I5)", std::span(&real_item, 1), records), kFormatMismatch);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "*****");
  const FortranItem int_item(2);
  for (const char* bad : {"(F10)", "(I5", "I5", "(Q5)", "(E10.4E0)", "((I2)", "(I2))", "(0I2)",
                          "('open)", "(I999999999)"}) {
    records.clear();
    EXPECT_EQ(fortran_write_records(bad, std::span(&int_item, 1), records), kFormatBad) << bad;
  }
  records.clear();
  // The format has no field that could take the value, so going back to its start would never end;
  // it has to be recognised as an error.
  EXPECT_EQ(fortran_write_records("(5X)", std::span(&int_item, 1), records), kFormatNoData);
  records.clear();
  // Multiplied out, the repeats ask for about 1e15 blanks, so the format must be refused before it
  // is expanded.
  EXPECT_EQ(fortran_write_records("(99999(99999(99999X)))", std::span(&int_item, 1), records),
            kFormatBad);
}

// Every field has exactly its width, and a fixed field that is not asterisks
// reads back within half a unit of its last decimal.
TEST(FortranFormat, FieldsKeepTheirWidthForAnyDouble) {
  // A xorshift generator with a fixed seed gives the same values in each run, so a failure can be
  // repeated. The seed must not be zero, as the state would then stay zero.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<double> values{0.0, -0.0, kNaN, kInf,  -kInf, 5e-324,    1.7976931348623157e308,
                             0.5, -0.5, 9.5,  99.95, 1e-5,  123456.789};
  for (int k = 0; k < 2000; ++k) {
    const std::uint64_t bits = next();
    double v;
    // Random bits taken as a double reach the whole exponent range, including NaN, infinities and
    // denormals.
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    // Few of those fit a fixed field, so a value of ordinary size is added: a 24-bit integer from
    // -8388608 to 8388607 divided by a power of ten from 10^0 to 10^8.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(bits >> 40) - (1 << 23)) /
                     std::pow(10.0, static_cast<double>(bits % 9)));
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double v = values[k];
    // Widths run from 1 to 30 and decimals from 0 to 6. As 30 and 7 have no common factor, the 210
    // pairs all occur.
    const int w = 1 + static_cast<int>(k % 30);
    const int d = static_cast<int>(k % 7);
    const std::string f = fmt_f(v, w, d);
    ASSERT_EQ(f.size(), static_cast<std::size_t>(w)) << v << " F" << w << "." << d;
    // E and G get d + 1, since with no scale factor they need at least one digit.
    ASSERT_EQ(fmt_e(v, w, d + 1).size(), static_cast<std::size_t>(w)) << v;
    ASSERT_EQ(fmt_es(v, w, d).size(), static_cast<std::size_t>(w)) << v;
    ASSERT_EQ(fmt_g(v, w, d + 1).size(), static_cast<std::size_t>(w)) << v;
    ASSERT_EQ(fmt_e(v, w, d + 1, 3).size(), static_cast<std::size_t>(w)) << v;
    if (std::isfinite(v) && f.find('*') == std::string::npos) {
      const double back = std::strtod(f.c_str(), nullptr);
      // With d = 2 the bound is about 0.005; the relative term allows for the limited precision of
      // large doubles.
      EXPECT_LE(std::fabs(back - v), 0.5000001 * std::pow(10.0, -d) + 1e-15 * std::fabs(v))
          << v << " F" << w << "." << d << " gave '" << f << "'";
    }
  }
}

// From 0.1 up to below 1e15 a real has 15 significant digits in fixed form, so 288.15 gets twelve
// decimals and 123456789012345 none. Outside that range, and for zero, it has 16 digits and a
// three-digit exponent. With the second argument true, digits are added only where 15 do not read
// back to the same double, as for 0.1 + 0.2.
TEST(ListDirected, RealsAsTheProjectFileWritesThem) {
  check({
      {"fixed, three integer digits", list_real_text(377.55), "377.550000000000"},
      {"fixed, below one", list_real_text(0.375336246637531), "0.375336246637531"},
      {"fixed, one", list_real_text(1.0), "1.00000000000000"},
      {"fixed, standard temperature", list_real_text(288.15), "288.150000000000"},
      {"fixed, negative", list_real_text(-0.1539), "-0.153900000000000"},
      {"float kij widened", list_real_text(static_cast<double>(0.12f)), "0.119999997317791"},
      {"exponent below 0.1", list_real_text(0.01251987480125285), "1.251987480125285E-002"},
      {"float kij below 0.1", list_real_text(static_cast<double>(0.02f)), "1.999999955296516E-002"},
      {"zero", list_real_text(0.0), "0.000000000000000E+000"},
      {"tiny amount", list_real_text(1e-15), "1.000000000000000E-015"},
      {"largest fixed", list_real_text(123456789012345.0), "123456789012345."},
      {"1e15 goes to exponent form", list_real_text(1e15), "1.000000000000000E+015"},
      {"three-digit exponent", list_real_text(1e300), "1.000000000000000E+300"},
      {"denormal", list_real_text(5e-324), "4.940656458412465E-324"},
      {"15 digits lose the last bit", list_real_text(0.1 + 0.2), "0.300000000000000"},
      {"round trip adds digits", list_real_text(0.1 + 0.2, true), "0.30000000000000004"},
      {"round trip keeps short forms", list_real_text(288.15, true), "288.150000000000"},
      {"integer", list_int_text(15), "         15"},
  });
}

TEST(ListDirected, RecordLayout) {
  // An integer takes 12 characters and a real 25, including the blank that separates values.
  EXPECT_EQ(ListWriter().put(15).text(), "          15");
  EXPECT_EQ(ListWriter().put(288.15).text(), "         288.150000000000");
  EXPECT_EQ(ListWriter().put("STOPLOG").text(), " STOPLOG");
  EXPECT_EQ(ListWriter().put(true).put(false).text(), " T F");
  EXPECT_EQ(ListWriter().put("abc").put(5).text(), " abc           5");
  // A write without values is one empty record.
  EXPECT_EQ(ListWriter().records(), std::vector<std::string>{""});

  // Reals go three to a record of at most 80 characters.
  ListWriter reals;
  // Three reals make 75 characters; a fourth would reach 100.
  reals.put(std::vector<double>{0.0, 0.0, 0.0, 0.0});
  const auto rr = reals.records();
  ASSERT_EQ(rr.size(), 2u);
  EXPECT_EQ(rr[0].size(), 75u);
  EXPECT_EQ(rr[1], "   0.000000000000000E+000");

  // Six 50-character texts take six records; a value is never split.
  ListWriter texts;
  const std::string name(50, 'x');
  // A text takes its own length and one blank, here 51, so a second one would pass 80.
  for (int k = 0; k < 6; ++k) texts.put(name);
  const auto tr = texts.records();
  ASSERT_EQ(tr.size(), 6u);
  for (const auto& r : tr) EXPECT_EQ(r, " " + name);

  // Twelve counts go six to a record.
  ListWriter counts;
  // Six counts make 72 characters; a seventh would reach 84.
  for (int k = 0; k < 12; ++k) counts.put(0);
  const auto cr = counts.records();
  ASSERT_EQ(cr.size(), 2u);
  EXPECT_EQ(cr[0].size(), 72u);
}

}  // namespace
}  // namespace varnok
