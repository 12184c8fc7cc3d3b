// The shader path's records: the OpenGL attributes, building a window's
// context and program, replacing and removing the game's shader, loading
// shader files, the name slots, the version fix and OpenGL error reports.
//
// Only log_error can unwind (inside a guarded Lua call it raises): it is
// called here only where nothing is half-built.
#include "display/shader_window.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "core/log.h"
#include "display/screenshots_gl.h"
#include "display/window_modes.h"
#include "files/file_io.h"
#include "files/paths.h"
#include "files/watch.h"

namespace {

constexpr int requested_major = 3;
constexpr int requested_minor = 0;

// Maps the quad's corners so that the surface's first row shows at the top.
constexpr const char* vertex_shader_text =
    "in vec2 position;\n"
    "out vec2 texCoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "    texCoord = position * vec2(0.5, -0.5) + vec2(0.5, 0.5);\n"
    "}\n";

constexpr float quad_vertices[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

// A broken driver could keep reporting errors; a pass reads at most this many.
constexpr int max_errors_per_check = 64;

void set_gl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, requested_major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, requested_minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

void report_no_specific_error() {
    if (!check_gl_errors()) log_warning("OpenGL did not report any specific error.");
}

std::string info_log_of_shader(GLuint shader) {
    char text[512];
    GLsizei length = 0;
    glGetShaderInfoLog(shader, sizeof text, &length, text);
    return std::string(text, size_t(std::max<GLsizei>(length, 0)));
}

std::string info_log_of_program(GLuint program) {
    char text[512];
    GLsizei length = 0;
    glGetProgramInfoLog(program, sizeof text, &length, text);
    return std::string(text, size_t(std::max<GLsizei>(length, 0)));
}

// Compiles the text (version-fixed already) into the shader object; false
// after the warnings.
bool compile_shader(GLuint shader, const std::string& text, const char* kind) {
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return true;
    log_warning(std::string("Error while compiling ") + kind + " shader: " + info_log_of_shader(shader));
    report_no_specific_error();
    return false;
}

bool link_program(GLuint program) {
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return true;
    log_warning("Error while linking openGL program: " + info_log_of_program(program));
    report_no_specific_error();
    return false;
}

void log_context_attributes() {
    int accelerated = 0, major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_ACCELERATED_VISUAL, &accelerated);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    log_info("Created OpenGL window with version " + std::to_string(major) + "." + std::to_string(minor) + ".");
    if (major != requested_major || minor != requested_minor)
        log_warning("Did not get version " + std::to_string(requested_major) + "." +
                    std::to_string(requested_minor) + " as was requested");
    if (profile == SDL_GL_CONTEXT_PROFILE_CORE) {
        log_info("Got Core profile as requested.");
    } else {
        log_warning("Could not get Core profile.");
    }
    if (accelerated == 1) {
        log_info("Hardware rendering is on.");
    } else {
        log_info("Could not use hardware rendering. Using software rendering instead.");
    }
}

// Units 0 and 1, the built-in uniforms and the fixed state of a freshly
// linked program.
void set_up_program_state(Window* window) {
    GlWindow* gl = window->gl;
    setup_sampler(gl, "screenData");
    setup_sampler(gl, "overlayData");
    update_palette_uniform(window, true);
    update_screen_size_uniform(window, true);
    update_overlay_size_uniform(window, true);
    update_real_size_uniform(window, true);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    check_gl_errors();
}

void delete_textures(GlWindow* gl) {
    for (const auto& [unit, texture] : gl->textures) glDeleteTextures(1, &texture);
}

// A failed replacement: back on the renderer path, shader files unwatched.
void fall_back_to_renderer(Window* window) {
    log_warning("Going back to SDL rendering.");
    destroy_gl_window(window);
    recreate_window(SDL_WINDOW_OPENGL, true);
    unwatch_type('s');
}

bool replace_window_shader(Window* window, std::string& text) {
    GlWindow* gl = window->gl;
    SDL_GL_MakeCurrent(window->sdl_window, gl->context);
    text = fix_glsl_version(text);
    if (!compile_shader(gl->fragment_shader, text, "fragment")) {
        fall_back_to_renderer(window);
        return false;
    }
    glBindFragDataLocation(gl->program, 0, "outColor");
    if (!link_program(gl->program)) {
        fall_back_to_renderer(window);
        return false;
    }
    glUseProgram(gl->program);
    delete_textures(gl);
    check_gl_errors();
    gl->textures.clear();
    gl->slots.clear();
    set_up_program_state(window);
    return true;
}

}  // namespace

void init_gl_attributes() {
    set_gl_attributes();
    log_info("OpenGL initialized.");
}

bool shader_windows_supported() {
    // SDL counts the loads, so probing leaves the library as it was.
    if (SDL_GL_LoadLibrary(nullptr) != 0) return false;
    SDL_GL_UnloadLibrary();
    return true;
}

GlWindow* create_gl_window(Window* window, const std::string& text, bool* failed) {
    bool failed_here = false;
    if (!failed) failed = &failed_here;
    *failed = false;
    if (text.empty()) {
        *failed = true;
        return nullptr;
    }
    forget_shot_framebuffer(window);

    // SDL2's OpenGL renderer sets the attributes to its own 2.1 whenever a
    // renderer window is made: ask again for what start-up asked for.
    set_gl_attributes();
    SDL_GLContext context = SDL_GL_CreateContext(window->sdl_window);
    if (!context) {
        *failed = true;
        log_warning("Could not create OpenGL context for window " + window->name + ": " + SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window->sdl_window, context) != 0)
        log_warning(std::string("Failed to use GL context: ") + SDL_GetError());
    log_context_attributes();

    // Without it GLEW skips entry points that a core context doesn't list
    // as extensions.
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        log_warning(std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glew)));
        SDL_GL_DeleteContext(context);
        *failed = true;
        return nullptr;
    }

    auto* gl = new GlWindow();
    gl->context = context;
    glGenBuffers(1, &gl->vertex_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, gl->vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad_vertices, quad_vertices, GL_STATIC_DRAW);

    gl->vertex_shader = glCreateShader(GL_VERTEX_SHADER);
    if (!compile_shader(gl->vertex_shader, fix_glsl_version(vertex_shader_text), "vertex")) *failed = true;
    gl->fragment_shader = glCreateShader(GL_FRAGMENT_SHADER);
    if (!compile_shader(gl->fragment_shader, fix_glsl_version(text), "fragment")) *failed = true;
    gl->program = glCreateProgram();
    glAttachShader(gl->program, gl->vertex_shader);
    glAttachShader(gl->program, gl->fragment_shader);
    if (!link_program(gl->program)) *failed = true;

    glUseProgram(gl->program);
    glGenVertexArrays(1, &gl->vertex_array);
    glBindVertexArray(gl->vertex_array);
    const GLint position = glGetAttribLocation(gl->program, "position");
    glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(GLuint(position));

    window->gl = gl;
    set_up_program_state(window);
    return gl;
}

bool set_window_shader(std::string& text) {
    if (text.empty()) {
        log_warning("Invalid shader code, aborting shader change.");
        return false;
    }
    Window* window = current_window();
    if (!window) {
        log_error("No active window.");
        return false;
    }
    if (window->gl) return replace_window_shader(window, text);

    // Without OpenGL the window is left as it is: rebuilding it for a
    // context that can't exist would only lose the renderer.
    if (!shader_windows_supported() || !window->sdl_window) {
        log_warning("Error while creating window with OpenGL shader, going back to SDL rendering instead.");
        return false;
    }
    // SDL2's OpenGL renderer gives its window the OpenGL flag too: a window
    // that still has a renderer is rebuilt all the same.
    if (!(SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_OPENGL) || window->renderer)
        recreate_window(SDL_WINDOW_OPENGL, false);
    if (!window->sdl_window) return false;  // the rebuild reported why
    bool failed = false;
    create_gl_window(window, std::string(text), &failed);
    if (!failed) return true;
    log_warning("Error while creating window with OpenGL shader, going back to SDL rendering instead.");
    if (window->gl) destroy_gl_window(window);
    recreate_window(SDL_WINDOW_OPENGL, true);
    return false;
}

bool set_shader(const std::string& text) {
    if (text.size() > 7 && text.ends_with(".shader")) {
        const std::string path = bounded_path(text);
        watch_register(path, 's', 0, true);
        return load_shader_file(path);
    }
    // Told apart whole, so a file name holding a zero byte is no shader file
    // name; shader code, like any text, ends at its first zero byte.
    std::string source = text.substr(0, text.find('\0'));
    return set_window_shader(source);
}

bool load_shader_file(const std::string& path) {
    std::string text = load_text_file(path);
    if (text.empty()) log_error("Could not load shader '" + escape_log_text(path) + "'.");
    return set_window_shader(text);
}

void remove_window_shader() {
    Window* window = current_window();
    if (!window || !window->gl) return;
    destroy_gl_window(window);
    recreate_window(SDL_WINDOW_OPENGL, true);
    unwatch_type('s');
}

void destroy_gl_window(Window* window) {
    GlWindow* gl = window ? window->gl : nullptr;
    if (!gl) return;
    if (gl->context) {
        // The names belong to this context: delete them only when it is the
        // current one (a window whose SDL window was lost has none to use).
        if (window->sdl_window && SDL_GL_MakeCurrent(window->sdl_window, gl->context) == 0) {
            glUseProgram(0);
            glDeleteProgram(gl->program);
            glDeleteShader(gl->vertex_shader);
            glDeleteShader(gl->fragment_shader);
            delete_textures(gl);
            glDeleteBuffers(1, &gl->vertex_buffer);
            glDeleteVertexArrays(1, &gl->vertex_array);
        }
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl->context));
    }
    delete gl;
    window->gl = nullptr;
}

void make_gl_current(Window* window) {
    if (window && window->gl) SDL_GL_MakeCurrent(window->sdl_window, window->gl->context);
}

int32_t uniform_location(GlWindow* gl, const std::string& name) {
    const int32_t location = glGetUniformLocation(gl->program, name.c_str());
    if (location < 0) log_warning("Couldn't find '" + name + "' uniform in shader.");
    gl->slots[name] = location;
    return location;
}

int32_t setup_sampler(GlWindow* gl, const std::string& name) {
    const GLint location = glGetUniformLocation(gl->program, name.c_str());
    if (location < 0) log_warning("Couldn't find '" + name + "' sampler in shader.");
    const int32_t unit = int32_t(gl->textures.size());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Bound on its own unit: on the unit that happens to be active it would
    // take the place of another sampler's texture.
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glUniform1i(location, unit);
    gl->textures[unit] = texture;
    gl->slots[name] = unit;
    return unit;
}

int32_t lookup_shader_slot(GlWindow* gl, const std::string& name, bool sampler) {
    if (auto it = gl->slots.find(name); it != gl->slots.end()) return it->second;
    return sampler ? setup_sampler(gl, name) : uniform_location(gl, name);
}

std::string fix_glsl_version(const std::string& text) {
    const size_t version = text.find("#version");
    if (version == std::string::npos) return "#version 130\n" + text;
    const size_t digits = text.find_first_of("1234567890", version);
    if (digits == std::string::npos) return text;
    std::string fixed = text;
    fixed.replace(digits, std::min<size_t>(3, fixed.size() - digits), "130");
    // Mesa refuses a profile word after 130: drop one that follows the
    // number on the version line itself.
    if (text.find('\n', version) < digits) return fixed;
    size_t end = digits + 3;
    while (end < fixed.size() && fixed[end] >= '0' && fixed[end] <= '9') ++end;
    size_t word = end;
    while (word < fixed.size() && (fixed[word] == ' ' || fixed[word] == '\t')) ++word;
    size_t word_end = word;
    while (word_end < fixed.size() && std::isalpha(static_cast<unsigned char>(fixed[word_end]))) ++word_end;
    const std::string profile = fixed.substr(word, word_end - word);
    if (profile == "core" || profile == "compatibility" || profile == "es") fixed.erase(end, word_end - end);
    return fixed;
}

std::string gl_error_name(uint32_t code) {
    switch (code) {
    case 0x0500: return "invalid enum";
    case 0x0501: return "invalid value";
    case 0x0502: return "invalid operation";
    case 0x0503: return "stack overflow";
    case 0x0504: return "stack underflow";
    case 0x0505: return "out of memory";
    case 0x0506: return "invalid framebuffer operation";
    default: return "";
    }
}

bool check_gl_errors() {
    bool any = false;
    for (int i = 0; i < max_errors_per_check; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        log_warning("OpenGL error: " + gl_error_name(error));
        any = true;
    }
    return any;
}

std::string gl_error_text() {
    std::string text;
    int count = 0;
    for (; count < max_errors_per_check; ++count) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        if (count > 0) text += ", ";
        text += gl_error_name(error);
    }
    return count == 0 ? "no error recorded" : text;
}
