/*
 * Sets up an OpenGL 3.3 core context on a surfaceless Mesa EGL display, builds a shader program, a
 * float render target and a patterned texture, then times each full-target draw on its own. Open
 * must run first and makes the context current on the calling thread; RunWorkload stores its
 * objects in the member handles, and ReadPixel reads the target they leave. Release, called from
 * Open and the destructor, deletes the GL objects while the context is current and then tears down
 * EGL.
 */
#include "devicescout/benchmark/GpuBenchmark.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cfloat>
#include <cstring>
#include <string_view>
#include <vector>

#include "devicescout/benchmark/ScopedTimer.h"

namespace ZEL {

namespace {

constexpr int kTextureSize = 1024;

// Passes a position through; also runs 32 passes of seven dot-product steps on a value that
// is not part of the output.
constexpr char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 position;
const vec4 kSteps[6] = vec4[6](vec4(1.0, 0.0, 0.25, 0.6), vec4(1.0, 0.0, 0.55, 0.6),
                               vec4(1.2, 0.14, 0.25, 0.5), vec4(2.2, 0.4, 0.25, 0.75),
                               vec4(1.2, 0.84, 0.925, 0.5), vec4(6.2, 0.54, 0.25, 0.75));
void main()
{
    vec4 value = vec4(0.23, 0.324, 0.23, 0.98);
    for (int pass = 0; pass < 32; ++pass) {
        value *= dot(value, value);
        for (int i = 0; i < 6; ++i)
            value *= dot(value, kSteps[i]);
    }
    gl_Position = position;
}
)";

// For i = 0 to 15: eight samples around (i, i) at distances 0.2 and 0.4, then the seven
// dot-product steps on the sum.
constexpr char kPixelShader[] = R"(#version 330 core
uniform sampler2D image;
out vec4 colour;
const vec4 kSteps[6] = vec4[6](vec4(1.0, 0.0, 0.25, 0.6), vec4(1.0, 0.0, 0.55, 0.6),
                               vec4(1.2, 0.14, 0.25, 0.5), vec4(2.2, 0.4, 0.25, 0.75),
                               vec4(1.2, 0.84, 0.925, 0.5), vec4(6.2, 0.54, 0.25, 0.75));
void main()
{
    vec4 result = vec4(0.0);
    for (int i = 0; i < 16; ++i) {
        float f = float(i);
        for (int k = 1; k <= 2; ++k) {
            float d = 0.2 * float(k);
            result += texture(image, vec2(f - d, f + d));
            result += texture(image, vec2(f + d, f + d));
            result += texture(image, vec2(f - d, f - d));
            result += texture(image, vec2(f + d, f - d));
        }
        result *= dot(result, result);
        for (int j = 0; j < 6; ++j)
            result *= dot(result, kSteps[j]);
    }
    colour = result;
}
)";

// Four vertices of x, y, z, w: (-1,1), (1,1), (1,-1) and (-1,-1), each with z = 1 and w = 1. The
// 16-byte stride below matches four floats.
constexpr float kQuad[16] = {-1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, 1, -1, -1, 1, 1};

// True only for a whole entry of a space-separated list: a match must start at the front or after
// a space, and end at the end or before a space. Example: searching EGL_KHR_no_config in a list
// holding EGL_KHR_no_config_context finds it but rejects it because an underscore follows, and the
// search goes on from the next position.
bool HasExtension(const char* list, std::string_view name)
{
    if (list == nullptr)
        return false;
    std::string_view all(list);
    for (size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        const bool startOk = at == 0 || all[at - 1] == ' ';
        const size_t end = at + name.size();
        if (startOk && (end == all.size() || all[end] == ' '))
            return true;
    }
    return false;
}

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Waits, polling without sleeping, until the device has done everything issued so far.
void Drain()
{
    // A timeout of 0 makes each wait a poll. The flush bit sends the fence itself to the device,
    // so the loop does not wait on a command that was never submitted.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
}

}  // namespace

GpuBenchmark::~GpuBenchmark()
{
    Release();
}

GpuBenchmark::OpenResult GpuBenchmark::Open()
{
    // Release runs first, so a second Open does not leave the display or context of the first
    // behind.
    Release();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The surfaceless platform needs both the EXT entry point and the Mesa client extension;
    // without them there is no display to ask for.
    if (getPlatformDisplay == nullptr || !HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return OpenResult::kNoDisplay;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE)
        return OpenResult::kNoDisplay;
    // Stored before the checks below, so Release terminates the display even when Open fails after
    // this point.
    m_display = display;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // The no-config extension allows EGL_NO_CONFIG_KHR below, and the surfaceless one allows
    // making the context current with no surface.
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
        !HasExtension(extensions, "EGL_KHR_no_config_context"))
        return OpenResult::kNoDisplay;

    // The device behind the display tells whether it is a processor-side renderer.
    auto queryDisplay =
        reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
    auto queryDevice = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    bool knowDevice = false;
    if (queryDisplay != nullptr && queryDevice != nullptr &&
        queryDisplay(display, EGL_DEVICE_EXT, &device) == EGL_TRUE) {
        knowDevice = true;
        // The device-level answer is used when it is available. Otherwise the renderer name is
        // checked once the context is current.
        m_software = HasExtension(queryDevice(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                                  "EGL_MESA_device_software");
    }

    // EGL binds OpenGL ES by default, so a desktop OpenGL core context needs the OpenGL API bound
    // first.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return OpenResult::kNoContext;
    // clang-format off
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    // clang-format on
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return OpenResult::kNoContext;
    // Kept before eglMakeCurrent, so a failed make-current still gets the context destroyed in
    // Release.
    m_context = context;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
        return OpenResult::kNoContext;
    if (!knowDevice) {
        // glGetString needs a current context, which is why this fallback comes after
        // eglMakeCurrent.
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string_view name = renderer ? renderer : "";
        m_software = name.find("llvmpipe") != std::string_view::npos ||
                     name.find("softpipe") != std::string_view::npos || name.find("swrast") != std::string_view::npos;
    }
    return OpenResult::kOk;
}

void GpuBenchmark::Release()
{
    // GL deletes need the context current, so they come before it is unbound and destroyed.
    // Handles of 0 are skipped, and glDeleteTextures ignores zeros.
    if (m_context != nullptr) {
        if (m_program != 0)
            glDeleteProgram(m_program);
        if (m_framebuffer != 0)
            glDeleteFramebuffers(1, &m_framebuffer);
        GLuint textures[] = {m_target, m_texture};
        glDeleteTextures(2, textures);
        if (m_vertexBuffer != 0)
            glDeleteBuffers(1, &m_vertexBuffer);
        if (m_vertexArray != 0)
            glDeleteVertexArrays(1, &m_vertexArray);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    if (m_display != nullptr) {
        eglTerminate(m_display);
        eglReleaseThread();
    }
    m_display = nullptr;
    m_context = nullptr;
    m_software = false;
    m_program = m_target = m_framebuffer = m_texture = m_vertexBuffer = m_vertexArray = 0;
}

float GpuBenchmark::RunWorkload(const Timer& timer, int size, int draws)
{
    if (m_context == nullptr || size <= 0)
        return FLT_MAX;

    // Shaders.
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint pixel = Compile(GL_FRAGMENT_SHADER, kPixelShader);
    // When either shader fails, no program is made, m_program stays 0 and linked stays false.
    if (vertex != 0 && pixel != 0) {
        m_program = glCreateProgram();
        glAttachShader(m_program, vertex);
        glAttachShader(m_program, pixel);
        glLinkProgram(m_program);
    }
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    GLint linked = GL_FALSE;
    if (m_program != 0)
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        return FLT_MAX;

    // The render target: four 32-bit floats a pixel, zero at the start.
    glGenTextures(1, &m_target);
    glBindTexture(GL_TEXTURE_2D, m_target);
    // No data pointer is given, so storage is only allocated. glClear below sets it to zero, so
    // each pixel starts at zero before the additive draws.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return FLT_MAX;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    // The texture: texel i holds the 32-bit word i as blue, green, red, alpha bytes.
    std::vector<uint32_t> words(kTextureSize * kTextureSize);
    // Example: word 0x00012A03 is texel 76291, with blue 0x03, green 0x2A and red 0x01. Alpha is 0
    // for every texel, because no index reaches 2^24.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i);
    glGenTextures(1, &m_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 words.data());
    // Repeat wrapping folds the shader's coordinates, which run from -0.4 to 15.4, back into 0 to
    // 1; for example, 15.2 reads at 0.2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Nearest filtering without mipmaps keeps the texture complete with only level 0, and it makes
    // each sample a single texel read.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Four vertices drawn as a fan of two triangles cover the viewport.
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR)
        return FLT_MAX;

    const GLint sampler = glGetUniformLocation(m_program, "image");
    float total = 0.0f;
    for (int draw = 0; draw < draws; ++draw) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // With ONE, ONE addition, each draw adds the shader result onto what the target already
        // holds, so ReadPixel sees the sum of all draws.
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glBindVertexArray(m_vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(0);
        glUseProgram(m_program);
        glUniform1i(sampler, 0);
        glViewport(0, 0, size, size);
        glDepthRange(0.0, 1.0);

        // The first drain keeps setup and the previous draw out of the timing. The second makes
        // the time include the draw's completion, not just its submission.
        Drain();
        ScopedTimer scoped(timer);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        Drain();
        total += static_cast<float>(scoped.Stop());
    }
    // Example: 120 draws of 0.01 s each return 1.2. With draws of 0 or less, the result is 0.
    return total;
}

bool GpuBenchmark::ReadPixel(int x, int y, float rgba[4]) const
{
    // Only a target made by RunWorkload can be read, and the context must still be current.
    // Coordinates count from the bottom-left pixel.
    if (m_framebuffer == 0)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    return glGetError() == GL_NO_ERROR;
}

float RunGpuBenchmark(const Timer& timer)
{
    GpuBenchmark benchmark;
    // A software renderer would time the processor, so it counts as no hardware. The benchmark's
    // destructor releases everything on each return.
    if (benchmark.Open() != GpuBenchmark::OpenResult::kOk || benchmark.IsSoftwareRenderer())
        return FLT_MAX;
    return benchmark.RunWorkload(timer, kGpuTargetSize, kGpuDraws);
}

}  // namespace ZEL
