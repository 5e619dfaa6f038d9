#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "config/HighResolutionTimer.h"
#include "devicescout/benchmark/GpuBenchmark.h"

namespace ZEL {
namespace {

// The pixel shader evaluated on the processor in single precision: the texture word at the
// nearest texel of each wrapped sample, as blue, green, red and alpha bytes.
void EvaluatePixelShader(float out[4])
{
    static const float steps[6][4] = {{1, 0, 0.25f, 0.6f},         {1, 0, 0.55f, 0.6f},
                                      {1.2f, 0.14f, 0.25f, 0.5f},  {2.2f, 0.4f, 0.25f, 0.75f},
                                      {1.2f, 0.84f, 0.925f, 0.5f}, {6.2f, 0.54f, 0.25f, 0.75f}};
    auto texel = [](float u, float v, float rgba[4]) {
        u -= std::floor(u);
        v -= std::floor(v);
        const uint32_t word =
            static_cast<uint32_t>(std::floor(v * 1024)) * 1024 + static_cast<uint32_t>(std::floor(u * 1024));
        rgba[0] = ((word >> 16) & 255) / 255.0f;
        rgba[1] = ((word >> 8) & 255) / 255.0f;
        rgba[2] = (word & 255) / 255.0f;
        rgba[3] = (word >> 24) / 255.0f;
    };
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; };
    float r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const float f = static_cast<float>(i);
        for (float d : {0.2f, 0.4f}) {
            const float at[4][2] = {{f - d, f + d}, {f + d, f + d}, {f - d, f - d}, {f + d, f - d}};
            for (const auto& uv : at) {
                float t[4];
                texel(uv[0], uv[1], t);
                for (int c = 0; c < 4; ++c)
                    r[c] += t[c];
            }
        }
        const float self = dot(r, r);
        for (float& c : r)
            c *= self;
        for (const float* step : steps) {
            const float s = dot(r, step);
            for (float& c : r)
                c *= s;
        }
    }
    for (int c = 0; c < 4; ++c)
        out[c] = r[c];
}

bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

class GpuBenchmarkTest : public ::testing::Test {
protected:
    void SetUp() override { m_timer = CreateHighResolutionTimer(); }
    void TearDown() override { DestroyHighResolutionTimer(); }

    Timer* m_timer = nullptr;
};

// The workload on Mesa's software renderer at 64 x 64 with two draws: timed, and every pixel
// holds what the shader computes (twice, blended by addition).
TEST_F(GpuBenchmarkTest, WorkloadOnTheSoftwareRenderer)
{
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's shader compiler keeps a few blocks for the life of the process.
    __lsan::ScopedDisabler mesaKeepsBlocks;
#endif
    GpuBenchmark benchmark;
    ASSERT_EQ(GpuBenchmark::OpenResult::kOk, benchmark.Open());
    EXPECT_TRUE(benchmark.IsSoftwareRenderer());
    const float seconds = benchmark.RunWorkload(*m_timer, 64, 2);
    EXPECT_GT(seconds, 0.0f);
    EXPECT_LT(seconds, FLT_MAX);

    float expected[4];
    EvaluatePixelShader(expected);
    for (float& c : expected)
        c += c;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 17}, std::pair{63, 63}}) {
        float pixel[4] = {1, 1, 1, 1};
        ASSERT_TRUE(benchmark.ReadPixel(x, y, pixel));
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(SameFloat(expected[c], pixel[c]))
                << x << "," << y << " channel " << c << ": " << expected[c] << " vs " << pixel[c];
    }
}

// Without graphics hardware (this machine's renderer runs on the processor) there is no GPU time.
TEST_F(GpuBenchmarkTest, SoftwareRendererGivesNoGpuTime)
{
    EXPECT_EQ(FLT_MAX, RunGpuBenchmark(*m_timer));
}

}  // namespace
}  // namespace ZEL
