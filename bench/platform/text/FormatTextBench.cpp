// FormatText against the C library's snprintf on the same directives and arguments.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "text/FormatText.h"

namespace {

// Both strings take the same five arguments in the same order; in the printf form, %5.2f pads the
// rate to at least 5 characters with two decimals, and %08X prints the error as upper-case hex
// padded with zeros to 8 digits.
constexpr const char kPrintfFormat[] = "Downloaded %d of %u files (%s) at %5.2f KB/s, error %08X";
constexpr const char kBraceFormat[] = "Downloaded {0} of {1} files ({2}) at {3,5:F2} KB/s, error {4:X8}";

// Every case formats the same five arguments into a 256-character buffer; only the call differs.
template <class CharT, class Format>
void RunFormat(benchmark::State& state, Format format)
{
    // Every call writes at most 256 characters, the size the lambdas pass, into this one buffer.
    CharT buffer[256];
    int done = 1234;
    unsigned total = 5678;
    double rate = 345.678;
    unsigned error = 0x80070005u;
    for (auto _ : state) {
        // Hiding done from the optimizer on every pass keeps the compiler from folding the
        // constant arguments into a single precomputed result.
        benchmark::DoNotOptimize(done);
        auto n = format(buffer, done, total, rate, error);
        benchmark::DoNotOptimize(n);
        // This marks the buffer as read, so the formatted text can't be dropped as a dead store.
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_Snprintf(benchmark::State& state)
{
    RunFormat<char>(state, [](char* buffer, int done, unsigned total, double rate, unsigned error) {
        return std::snprintf(buffer, 256, kPrintfFormat, done, total, "core.pak", rate, error);
    });
}
BENCHMARK(BM_Snprintf);

void BM_FormatTextPrintfDirectives(benchmark::State& state)
{
    RunFormat<char>(state, [](char* buffer, int done, unsigned total, double rate, unsigned error) {
        return ZEL::FormatText(buffer, 256, kPrintfFormat, done, total, "core.pak", rate, error);
    });
}
BENCHMARK(BM_FormatTextPrintfDirectives);

void BM_FormatTextBraceDirectives(benchmark::State& state)
{
    RunFormat<char>(state, [](char* buffer, int done, unsigned total, double rate, unsigned error) {
        return ZEL::FormatText(buffer, 256, kBraceFormat, done, total, "core.pak", rate, error);
    });
}
BENCHMARK(BM_FormatTextBraceDirectives);

void BM_FormatTextUtf16(benchmark::State& state)
{
    RunFormat<char16_t>(state, [](char16_t* buffer, int done, unsigned total, double rate, unsigned error) {
        // The format and the string argument are written as UTF-16 literals here, because
        // kPrintfFormat and "core.pak" are narrow strings.
        return ZEL::FormatText(buffer, 256, u"Downloaded %d of %u files (%s) at %5.2f KB/s, error %08X", done, total,
                               u"core.pak", rate, error);
    });
}
BENCHMARK(BM_FormatTextUtf16);

}  // namespace
