#pragma once
// The GPU test: a full-screen quad drawn into a 32-bit float render target with additive
// blending, with a pixel shader that samples a texture 128 times and multiplies its result
// through dot products, each draw timed alone between two fence waits. OpenGL 3.3 core on an
// EGL display without surfaces (Mesa); a software renderer counts as no graphics hardware.
#include <cstdint>

namespace ZEL {

class Timer;

inline constexpr int kGpuTargetSize = 2048;
inline constexpr int kGpuDraws = 120;

class GpuBenchmark {
public:
    enum class OpenResult {
        kOk,
        kNoDisplay,  // no EGL display, or one without surfaceless contexts
        kNoContext,  // no OpenGL 3.3 core context
    };

    GpuBenchmark() = default;
    ~GpuBenchmark();
    GpuBenchmark(const GpuBenchmark&) = delete;
    GpuBenchmark& operator=(const GpuBenchmark&) = delete;

    // Makes the context current on this thread.
    OpenResult Open();
    // The renderer runs on the processor (llvmpipe, softpipe): no graphics hardware.
    bool IsSoftwareRenderer() const { return m_software; }

    // The sum of draws individually timed draws into a size x size target; FLT_MAX when the
    // resources cannot be made (shaders, target, texture).
    float RunWorkload(const Timer& timer, int size, int draws);
    // One pixel of the render target after RunWorkload, red to alpha.
    bool ReadPixel(int x, int y, float rgba[4]) const;

private:
    void Release();

    void* m_display = nullptr;  // EGLDisplay
    void* m_context = nullptr;  // EGLContext
    bool m_software = false;
    uint32_t m_program = 0;
    uint32_t m_target = 0;
    uint32_t m_framebuffer = 0;
    uint32_t m_texture = 0;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_vertexArray = 0;
};

// The program's GPU time: FLT_MAX without a 3.3 core context or on a software renderer.
float RunGpuBenchmark(const Timer& timer);

}  // namespace ZEL
