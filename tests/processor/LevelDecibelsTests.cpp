#include "processor/LevelDecibels.h"
#include "tests/support/DoubleNeighbours.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double tenOverLn10 = 4.3429448190325182765; // 10 / ln 10
constexpr double twentyOverLn10 = 2.0 * tenOverLn10;

// The meters' conversion as it has always been written: 20 log10 with the library, floored, to float.
double libraryDecibels(double measure)
{
    if (!(measure > 0.0) || !std::isfinite(measure))
        return -100.0;
    return static_cast<double>(static_cast<float>(std::max(20.0 * std::log10(measure), -100.0)));
}

double uniform(std::mt19937_64& random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

// Measures over the whole range the meters can meet: every binade from far under the floor to the
// largest double, at random within each, at the ends of the table's intervals and around 1 and sqrt(2).
std::vector<double> measuresAcrossTheRange()
{
    std::mt19937_64 random(13);
    std::vector<double> measures;
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        for (int k = 0; k < 24; ++k)
            measures.push_back(std::ldexp(uniform(random, 1.0, 2.0), exponent));
    for (int exponent = -30; exponent <= 30; ++exponent)
        for (int j = 64; j <= 192; ++j)
            for (const double offset : {-1.0, -1.0e-12, 0.0, 1.0e-12, 1.0})
                measures.push_back(std::ldexp((j + 0.5) / 128.0 + offset * 0x1p-52, exponent));
    for (const double around : {1.0, std::sqrt(2.0), std::sqrt(0.5), 1.0e-5, 1.0e-6})
    {
        addDoubleNeighbours(measures, around, 200);
        for (int k = 0; k < 2000; ++k)
            measures.push_back(around * (1.0 + uniform(random, -1.0e-3, 1.0e-3)));
    }
    for (int k = 0; k < 200000; ++k)
        measures.push_back(std::pow(10.0, uniform(random, -6.0, 1.0)));
    return measures;
}

// Measures whose level lies as near as a double allows to the midpoint between two neighbouring floats:
// where the rounding is decided by the last bits of the logarithm, the library's must decide it.
std::vector<double> measuresAtRoundingMidpoints()
{
    std::mt19937_64 random(29);
    std::vector<double> measures;
    for (int k = 0; k < 20000; ++k)
    {
        const auto level = static_cast<float>(uniform(random, -99.9, 40.0));
        const double midpoint =
            0.5 * (static_cast<double>(level) +
                   static_cast<double>(std::nextafter(level, std::numeric_limits<float>::infinity())));
        measures.push_back(std::pow(10.0, midpoint / 20.0));
    }
    return measures;
}

// Our logarithm, before any rounding, against one in extended precision over every normal double it may be
// given: within 2^-50 of the level plus 2^-50 of the offset, the bound the window is built on (with a
// margin of 2^10).
TEST(LevelDecibels, ApproximationIsWithinItsBoundOverTheWholeRange)
{
    std::vector<double> measures;
    for (const double x : measuresAcrossTheRange())
        if (x >= DBL_MIN)
            measures.push_back(x);
    double worst = 0.0;
    for (const double offset : {0.0, 18.061799739838872, 36.12359947967774})
        for (const double scale : {tenOverLn10, twentyOverLn10})
            for (size_t i = 0; i + 1 < measures.size(); i += 2)
            {
                const auto approximate =
                    LevelDecibels::approximate(measures[i], measures[i + 1], scale, offset);
                for (size_t lane = 0; lane < 2; ++lane)
                {
                    const double x = measures[i + lane];
                    const long double exact =
                        static_cast<long double>(scale) * std::log(static_cast<long double>(x)) - offset;
                    const long double bound = 0x1p-50L * (std::fabs(exact) + offset) + 0x1p-60L;
                    const auto error = std::fabs(static_cast<long double>(approximate[lane]) - exact);
                    ASSERT_LE(error, bound) << "measure " << x << " scale " << scale << " offset " << offset;
                    worst = std::max(worst, static_cast<double>(error / bound));
                }
            }
    RecordProperty("worstErrorOverBound", std::to_string(worst));
}

class LevelDecibelsMeasures : public ::testing::TestWithParam<std::vector<double> (*)()>
{
};

// The levels the meters publish do not change by a single bit: peaks and RMS levels from our logarithm
// equal the library's conversion of the same measure, including where the rounding is a close call.
TEST_P(LevelDecibelsMeasures, PublishedLevelsAreTheLibrarysBitForBit)
{
    const auto measures = GetParam()();
    for (size_t i = 0; i + 1 < measures.size(); i += 2)
    {
        const double a = measures[i];
        const double b = measures[i + 1];
        const auto peaks = LevelDecibels::ofPeaks(a, b);
        ASSERT_EQ(peaks[0], libraryDecibels(a)) << "peak " << a;
        ASSERT_EQ(peaks[1], libraryDecibels(b)) << "peak " << b;
        ASSERT_EQ(LevelDecibels::ofPeak(a), libraryDecibels(a)) << "peak " << a;
    }

    // An RMS level from the sum of squares over the block, as the meters form it, four at a time.
    for (const int length : {1, 7, 64, 100, 480, 512, 4096, 44100})
    {
        const double lengthDb = LevelDecibels::lengthTerm(length);
        for (size_t i = 0; i + 3 < measures.size(); i += 4)
        {
            std::array<double, 4> sums{};
            for (size_t lane = 0; lane < 4; ++lane)
                sums[lane] = measures[i + lane] * measures[i + lane] * length;
            const auto levels = LevelDecibels::ofMeanSquares(sums, length, lengthDb);
            for (size_t lane = 0; lane < 4; ++lane)
                ASSERT_EQ(levels[lane], libraryDecibels(std::sqrt(sums[lane] / length)))
                    << "sum " << sums[lane] << " length " << length << " lane " << lane;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Measures, LevelDecibelsMeasures,
                         ::testing::Values(&measuresAcrossTheRange, &measuresAtRoundingMidpoints));

struct SpecialCase
{
    const char* name;
    double measure;
};

void PrintTo(const SpecialCase& c, std::ostream* os)
{
    *os << c.name;
}

class LevelDecibelsSpecial : public ::testing::TestWithParam<SpecialCase>
{
};

// Silence, measures that are no number or no finite one, and the ends of the range read as they always
// did, alone and next to an ordinary measure in the other lane.
TEST_P(LevelDecibelsSpecial, ReadsAsTheLibraryConversion)
{
    const double x = GetParam().measure;
    const double expected = libraryDecibels(x);
    EXPECT_EQ(LevelDecibels::ofPeak(x), expected);
    EXPECT_EQ(LevelDecibels::ofPeaks(0.5, x)[1], expected);
    EXPECT_EQ(LevelDecibels::ofPeaks(x, 0.5)[1], libraryDecibels(0.5));
    for (size_t lane = 0; lane < 4; ++lane)
    {
        std::array<double, 4> sums{0.25, 0.5, 1.0e-3, 2.0};
        sums[lane] = x;
        EXPECT_EQ(LevelDecibels::ofMeanSquares(sums, 1, 0.0)[lane], libraryDecibels(std::sqrt(x))) << lane;
        EXPECT_EQ(LevelDecibels::ofMeanSquares(sums, 1, 0.0)[(lane + 1) % 4],
                  libraryDecibels(std::sqrt(sums[(lane + 1) % 4])));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Measures, LevelDecibelsSpecial,
    ::testing::Values(SpecialCase{"zero", 0.0}, SpecialCase{"negativeZero", -0.0},
                      SpecialCase{"negative", -0.5},
                      SpecialCase{"notANumber", std::numeric_limits<double>::quiet_NaN()},
                      SpecialCase{"infinity", std::numeric_limits<double>::infinity()},
                      SpecialCase{"smallestDenormal", std::numeric_limits<double>::denorm_min()},
                      SpecialCase{"smallestNormal", DBL_MIN}, SpecialCase{"largest", DBL_MAX},
                      SpecialCase{"one", 1.0}, SpecialCase{"atTheFloor", 1.0e-5},
                      SpecialCase{"justUnderTheFloor", std::nextafter(1.0e-5, 0.0)},
                      SpecialCase{"whereTheLogarithmIsSkipped", 1.0e-6}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A block of no samples measures silence.
TEST(LevelDecibels, EmptyBlockReadsTheFloor)
{
    for (const auto level : LevelDecibels::ofMeanSquares({0.0, 1.0, 2.0, 3.0}, 0, 0.0))
        EXPECT_EQ(level, -100.0);
}
} // namespace
