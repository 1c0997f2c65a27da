// A record of the OpenGL objects the rendering library makes and deletes,
// kept through the function addresses the plugin hands the library, so that
// what the library leaves alive when its engine goes can be deleted while its
// context is still current.
#pragma once

#include <QPointer>
#include <QString>
#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

class QOpenGLContext;

namespace gltracker {

// Shared kinds live in the share group; the others (containers) in the one
// context they were made in.
enum class Kind : std::uint8_t {
    Buffer,
    Texture,
    Renderbuffer,
    Sampler,
    Shader,
    Program,
    Framebuffer,
    VertexArray,
    Query,
    TransformFeedback,
    ProgramPipeline,
};
constexpr int kindCount = 11;
constexpr std::uint16_t bit(Kind kind)
{
    return std::uint16_t(1u << unsigned(kind));
}

struct KindInfo
{
    const char *label; // plural, for the log
    bool shared;
    // Takes (count, names); for shaders and programs one name.
    const char *deleteFunction;
};
const KindInfo &info(Kind kind);

// How an entry point's arguments carry the names it makes or deletes.
enum class Shape : std::uint8_t {
    MakeNames,         // void (GLsizei n, GLuint *names)
    MakeNamesOfTarget, // void (GLenum target, GLsizei n, GLuint *names)
    MakeOne,           // GLuint ()
    MakeOneOfType,     // GLuint (GLenum type)
    MakeShaderProgram, // GLuint (GLenum type, GLsizei count, const GLchar *const *sources)
    DeleteNames,       // void (GLsizei n, const GLuint *names)
    DeleteOne,         // void (GLuint name)
};

struct EntryPoint
{
    const char *name;
    Shape shape;
    std::uint16_t kinds; // bits of Kind: one for a maker, any for a deleter
};

// The entry point of that name when it makes or deletes objects, else null.
const EntryPoint *findEntryPoint(const char *name);

// Names alive, by kind.
class Ledger
{
public:
    void made(Kind kind, const GLuint *names, int count);
    void deleted(Kind kind, const GLuint *names, int count);
    int count(Kind kind) const;
    int total() const;
    std::vector<GLuint> names(Kind kind) const;
    // "renderbuffers 2, textures 1"; empty when nothing is alive.
    QString describe() const;

private:
    std::array<std::set<GLuint>, kindCount> m_alive;
};

// Follows the objects one engine makes on one context. The stand-ins it
// hands out find the tracker of the context current at each call, so an
// object is recorded only where it really lives: any kind made with the
// tracker's own context current, and deletions of shared kinds made from any
// context of its share group. Used on the thread of the context only.
class Tracker
{
public:
    explicit Tracker(QOpenGLContext *context);
    ~Tracker();
    Tracker(const Tracker &) = delete;
    Tracker &operator=(const Tracker &) = delete;

    // The address to hand the library for `name`, whose real address is
    // `address`: a recording stand-in for entry points that make or delete
    // objects, `address` itself for all others and when `address` is null.
    QFunctionPointer resolve(const char *name, QFunctionPointer address);

    QOpenGLContext *context() const;
    const Ledger &alive() const;

    // Deletes every object still alive, when the tracker's context is the
    // current one, and answers what it deleted. Any other context current, or
    // none: deletes nothing, answers an empty ledger, and keeps the record.
    Ledger deleteAlive();

private:
    friend struct Dispatch;

    QPointer<QOpenGLContext> m_context;
    std::vector<QFunctionPointer> m_real;
    Ledger m_alive;
};

} // namespace gltracker
