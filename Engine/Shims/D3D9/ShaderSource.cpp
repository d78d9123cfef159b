// The GLSL that surrounds every shader body: the register blocks, the pixel
// outputs, alpha testing and the half-pixel offset (see D3D9Shim.h). The GL
// back end compiles bodies through this text, and so do the tools that check
// shaders before they are stored, so a body that compiles there compiles in
// the engine.
#include <epoxy/gl.h>

#include "D3D9/D3D9Shim.h"
#include "D3D9/GLContext.h"

namespace D3D9Shim {

namespace {

const char* const kVertexPrelude =
    "#version 330 core\n"
    "layout(std140) uniform VertexConstants { vec4 vc[256]; };\n"
    "uniform vec4 dx_TargetSize;\n"  // viewport width, height, 1/width, 1/height
    "#define main dx_main\n"
    "#line 1\n";
// The leading newline ends a body whose last line is a comment or directive without one. Clip
// space is 2 wide, so on an 800-pixel target a pixel is 2/800 and half of it 1/800, which is
// dx_TargetSize.z; multiplying by w cancels the later perspective divide, and y is negative
// because GL's y points up.
const char* const kVertexEpilogue =
    "\n#undef main\n"
    "void main() {\n"
    "  dx_main();\n"
    // Direct3D's pixel centres sit on integers: shift half a pixel right and down.
    "  gl_Position.xy += vec2(dx_TargetSize.z, -dx_TargetSize.w) * gl_Position.w;\n"
    "}\n";
const char* const kPixelPrelude =
    "#version 330 core\n"
    "layout(std140) uniform PixelConstants { vec4 pc[224]; };\n"
    "layout(location = 0) out vec4 oC0;\n"
    "layout(location = 1) out vec4 oC1;\n"
    "layout(location = 2) out vec4 oC2;\n"
    "layout(location = 3) out vec4 oC3;\n"
    "uniform vec4 dx_AlphaTest;\n"  // compare function (0: off), reference 0-255
    "#define main dx_main\n"
    "#line 1\n";
// Alpha is rounded to the 0-255 scale first so that equality tests work on whole steps: 0.5 gives
// floor(127.5 + 0.5) = 128, which passes function 7 against a reference of 128 but fails function
// 5. Function 1, Direct3D's never, has no clause and so discards every pixel. Only oC0 is tested,
// but a discard drops all four outputs.
const char* const kPixelEpilogue =
    "\n#undef main\n"
    "void main() {\n"
    "  dx_main();\n"
    "  int f = int(dx_AlphaTest.x);\n"
    "  if (f != 0) {\n"
    "    float a = floor(clamp(oC0.a, 0.0, 1.0) * 255.0 + 0.5), r = dx_AlphaTest.y;\n"
    "    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
    "                (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
    "    if (!pass) discard;\n"
    "  }\n"
    "}\n";

}  // namespace

ShaderSourceParts GetShaderSourceParts(bool pixel) {
  return pixel ? ShaderSourceParts{kPixelPrelude, kPixelEpilogue} : ShaderSourceParts{kVertexPrelude, kVertexEpilogue};
}

std::string ComposeShaderSource(bool pixel, std::string_view body) {
  const ShaderSourceParts parts = GetShaderSourceParts(pixel);
  std::string text(parts.mPrelude);
  text.append(body);
  text.append(parts.mEpilogue);
  return text;
}

// ---- Checking shaders outside a device ----

namespace {

class GLSLCheckerImpl final : public GLSLChecker {
 public:
  explicit GLSLCheckerImpl(std::unique_ptr<GLContext> context) : mContext(std::move(context)) {}
  // mContext is never null here: GLSLChecker::Create is the only maker and stops when there is no
  // context.
  ~GLSLCheckerImpl() override { mContext->ReleaseCurrent(); }

  bool Compile(bool pixel, std::string_view body, std::string* log) override {
    const GLuint name = CompileShader(pixel, body, log);
    if (name == 0) return false;
    glDeleteShader(name);
    return true;
  }

  bool Link(std::string_view vertexBody, std::string_view pixelBody, std::string* log) override {
    // CompileShader makes the context current and fills the log when it fails, so the failure
    // paths here only free what was made.
    const GLuint vs = CompileShader(false, vertexBody, log);
    if (vs == 0) return false;
    const GLuint ps = CompileShader(true, pixelBody, log);
    if (ps == 0) {
      glDeleteShader(vs);
      return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE && log != nullptr) *log = ReadLog(program, true);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(ps);
    return linked == GL_TRUE;
  }

  const std::string& Renderer() const override { return mContext->Renderer(); }

 private:
  static std::string ReadLog(GLuint name, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating zero in the length, so the buffer has room for it and the loop
    // below strips it along with trailing newlines.
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
      if (program) glGetProgramInfoLog(name, length, nullptr, log.data());
      else glGetShaderInfoLog(name, length, nullptr, log.data());
    }
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
  }

  GLuint CompileShader(bool pixel, std::string_view body, std::string* log) {
    // Done on each call, because the caller may have made another context current since the last
    // one.
    if (!mContext->MakeCurrent()) {
      if (log != nullptr) *log = "the checking context cannot be made current";
      return 0;
    }
    const GLuint name = glCreateShader(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const ShaderSourceParts parts = GetShaderSourceParts(pixel);
    const char* texts[3] = {parts.mPrelude, body.data(), parts.mEpilogue};
    // -1 marks zero-terminated text; the body is a string_view with no such guarantee, so its size
    // is passed.
    const GLint lengths[3] = {-1, static_cast<GLint>(body.size()), -1};
    glShaderSource(name, 3, texts, lengths);
    glCompileShader(name);
    GLint compiled = GL_FALSE;
    glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return name;
    if (log != nullptr) *log = ReadLog(name, false);
    glDeleteShader(name);
    return 0;
  }

  std::unique_ptr<GLContext> mContext;
};

}  // namespace

std::unique_ptr<GLSLChecker> GLSLChecker::Create(std::string* error) {
  std::unique_ptr<GLContext> context = GLContext::Create(0, error);
  if (!context) return nullptr;
  return std::make_unique<GLSLCheckerImpl>(std::move(context));
}

}  // namespace D3D9Shim
