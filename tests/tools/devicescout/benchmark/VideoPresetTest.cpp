#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "devicescout/benchmark/VideoPreset.h"

namespace ZEL {
namespace {

TEST(ChooseDefaultVideoPreset, LevelsFromTheThresholdTable)
{
    struct Row {
        float cpu;
        float gpu;
        uint32_t preset;
    };
    const float nan = std::nanf("");
    const Row rows[] = {
        {1.2f, 2.0f, 4},                                        // levels 5 and 4
        {2.3f, 1.0f, 2},                                        // levels 2 and 5
        {1.6f, 1.0f, 4},                                        // a time equal to a threshold does not reach it
        {1.0f, 5.0f, 0},  {1.0f, 4.99f, 1},   {9.0f, 1.0f, 1},  // the CPU level is never 0
        {1.0f, 1.49f, 5}, {1.0f, 1.5f, 4},    {2.19f, 2.99f, 3}, {2.2f, 1.0f, 2}, {2.5f, 1.0f, 1},
        {1.0f, 3.8f, 1},  {1.0f, 3.79f, 2},   {nan, 1.0f, 1},  // a time that is not a number reaches no threshold
        {1.0f, nan, 0},   {1.0f, FLT_MAX, 0},                  // no GPU test
        {0.0f, 0.0f, 5},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.preset, ChooseDefaultVideoPreset(row.cpu, row.gpu)) << row.cpu << " " << row.gpu;
}

}  // namespace
}  // namespace ZEL
