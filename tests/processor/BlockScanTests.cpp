#include "processor/BlockScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct ScanCase
{
    int numSamples;
    const char* content;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.numSamples << " samples of " << c.content;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Noise, with a few samples of the kind the case names spread over the block (the last one included).
std::vector<float> hostSamples(const ScanCase& scan)
{
    std::mt19937 random(static_cast<unsigned>(scan.numSamples) * 7u + 1u);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<size_t>(scan.numSamples));
    for (auto& x : samples)
        x = noise(random);

    const std::string content = scan.content;
    float special = 0.0f;
    if (content == "nan")
        special = std::numeric_limits<float>::quiet_NaN();
    else if (content == "infinity")
        special = -std::numeric_limits<float>::infinity();
    else if (content == "negativeZero")
        special = -0.0f;
    else if (content == "denormal")
        special = 1.0e-40f;
    else if (content == "huge")
        special = 3.0e38f;
    else
        return samples;

    for (size_t i = 0; i < samples.size(); i += 5)
        samples[i] = special;
    if (!samples.empty())
        samples.back() = special;
    return samples;
}

class BlockScanCases : public ::testing::TestWithParam<ScanCase>
{
};

// The meters take their measures from the loops that widen and narrow the samples: those must be the
// measures of a scan of their own, bit for bit, and the samples must come out as without measuring.
TEST_P(BlockScanCases, MeasuringOnTheWayGivesTheScansBitsAndTheSameSamples)
{
    const auto scan = GetParam();
    const auto n = scan.numSamples;
    const auto host = hostSamples(scan);

    std::vector<double> widened(host.size() + 1, 99.0), widenedMeasuring(host.size() + 1, 99.0);
    BlockScan::widen(host.data(), widened.data(), n);
    const auto in = BlockScan::widenAndMeasure(host.data(), widenedMeasuring.data(), n);
    for (size_t i = 0; i < host.size(); ++i)
    {
        const auto x = static_cast<double>(host[i]);
        const double expected = std::isfinite(x) ? (x == 0.0 ? 0.0 : x) : 0.0;
        ASSERT_TRUE(sameBits(widened[i], expected)) << "sample " << i;
        ASSERT_TRUE(sameBits(widenedMeasuring[i], expected)) << "sample " << i;
    }
    EXPECT_EQ(widened.back(), 99.0);
    EXPECT_EQ(widenedMeasuring.back(), 99.0);

    const auto scanned = BlockScan::measure(widened.data(), n);
    EXPECT_TRUE(sameBits(in.sumOfSquares, scanned.sumOfSquares))
        << in.sumOfSquares << " " << scanned.sumOfSquares;
    EXPECT_TRUE(sameBits(in.magnitude, scanned.magnitude));

    // The chain's output as doubles that are no floats, with the host's special values among them.
    std::vector<double> output(host.size());
    for (size_t i = 0; i < host.size(); ++i)
        output[i] = static_cast<double>(host[i]) * (1.0 + 1.0e-9);
    std::vector<float> narrowed(host.size() + 1, 99.0f), narrowedMeasuring(host.size() + 1, 99.0f);
    BlockScan::narrow(output.data(), narrowed.data(), n);
    const auto out = BlockScan::narrowAndMeasure(output.data(), narrowedMeasuring.data(), n);
    for (size_t i = 0; i < host.size(); ++i)
    {
        ASSERT_TRUE(sameBits(narrowed[i], static_cast<float>(output[i]))) << "sample " << i;
        ASSERT_TRUE(sameBits(narrowedMeasuring[i], static_cast<float>(output[i]))) << "sample " << i;
    }
    EXPECT_EQ(narrowed.back(), 99.0f);
    EXPECT_EQ(narrowedMeasuring.back(), 99.0f);

    const auto outputScanned = BlockScan::measure(output.data(), n);
    EXPECT_TRUE(sameBits(out.sumOfSquares, outputScanned.sumOfSquares));
    EXPECT_TRUE(sameBits(out.magnitude, outputScanned.magnitude));

    // Two channels in one loop read as each alone.
    BlockScan::Measure first, second;
    BlockScan::measurePair(widened.data(), output.data(), n, first, second);
    EXPECT_TRUE(sameBits(first.sumOfSquares, scanned.sumOfSquares));
    EXPECT_TRUE(sameBits(first.magnitude, scanned.magnitude));
    EXPECT_TRUE(sameBits(second.sumOfSquares, outputScanned.sumOfSquares));
    EXPECT_TRUE(sameBits(second.magnitude, outputScanned.magnitude));

    // And the scan is the plain sum of squares and largest magnitude (NaN passed over by the magnitude).
    double sum = 0.0;
    double peak = 0.0;
    for (size_t i = 0; i < host.size(); ++i)
    {
        sum += output[i] * output[i];
        if (!std::isnan(output[i]))
            peak = std::max(peak, std::abs(output[i]));
    }
    EXPECT_EQ(out.magnitude, peak);
    if (std::isfinite(sum))
        EXPECT_NEAR(out.sumOfSquares, sum, 1.0e-12 * sum);
    else
        EXPECT_EQ(std::isnan(out.sumOfSquares), std::isnan(sum));
}

std::vector<ScanCase> scanCases()
{
    std::vector<ScanCase> cases;
    for (const int n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 64, 67, 512, 515})
        cases.push_back({n, "noise"});
    for (const char* content : {"nan", "infinity", "negativeZero", "denormal", "huge"})
        for (const int n : {7, 64, 67})
            cases.push_back({n, content});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockScanCases, ::testing::ValuesIn(scanCases()));
} // namespace
