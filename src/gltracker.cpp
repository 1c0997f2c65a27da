#include "gltracker.h"

#include <QOpenGLContext>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace gltracker {

namespace {

const KindInfo kindInfos[kindCount] = {
    {"buffers", true, "glDeleteBuffers"},
    {"textures", true, "glDeleteTextures"},
    {"renderbuffers", true, "glDeleteRenderbuffers"},
    {"samplers", true, "glDeleteSamplers"},
    {"shaders", true, "glDeleteShader"},
    {"programs", true, "glDeleteProgram"},
    {"framebuffers", false, "glDeleteFramebuffers"},
    {"vertex arrays", false, "glDeleteVertexArrays"},
    {"queries", false, "glDeleteQueries"},
    {"transform feedbacks", false, "glDeleteTransformFeedbacks"},
    {"program pipelines", false, "glDeleteProgramPipelines"},
};

// Every entry point that makes or deletes objects, extension forms included:
// a deletion the record missed would leave a name that the context may hand
// out again to someone else.
constexpr EntryPoint entryPoints[] = {
    {"glGenBuffers", Shape::MakeNames, bit(Kind::Buffer)},
    {"glGenBuffersARB", Shape::MakeNames, bit(Kind::Buffer)},
    {"glCreateBuffers", Shape::MakeNames, bit(Kind::Buffer)},
    {"glDeleteBuffers", Shape::DeleteNames, bit(Kind::Buffer)},
    {"glDeleteBuffersARB", Shape::DeleteNames, bit(Kind::Buffer)},
    {"glGenTextures", Shape::MakeNames, bit(Kind::Texture)},
    {"glGenTexturesEXT", Shape::MakeNames, bit(Kind::Texture)},
    {"glCreateTextures", Shape::MakeNamesOfTarget, bit(Kind::Texture)},
    {"glDeleteTextures", Shape::DeleteNames, bit(Kind::Texture)},
    {"glDeleteTexturesEXT", Shape::DeleteNames, bit(Kind::Texture)},
    {"glGenRenderbuffers", Shape::MakeNames, bit(Kind::Renderbuffer)},
    {"glGenRenderbuffersEXT", Shape::MakeNames, bit(Kind::Renderbuffer)},
    {"glCreateRenderbuffers", Shape::MakeNames, bit(Kind::Renderbuffer)},
    {"glDeleteRenderbuffers", Shape::DeleteNames, bit(Kind::Renderbuffer)},
    {"glDeleteRenderbuffersEXT", Shape::DeleteNames, bit(Kind::Renderbuffer)},
    {"glGenSamplers", Shape::MakeNames, bit(Kind::Sampler)},
    {"glCreateSamplers", Shape::MakeNames, bit(Kind::Sampler)},
    {"glDeleteSamplers", Shape::DeleteNames, bit(Kind::Sampler)},
    {"glCreateShader", Shape::MakeOneOfType, bit(Kind::Shader)},
    {"glDeleteShader", Shape::DeleteOne, bit(Kind::Shader)},
    {"glCreateProgram", Shape::MakeOne, bit(Kind::Program)},
    {"glCreateShaderProgramv", Shape::MakeShaderProgram, bit(Kind::Program)},
    {"glDeleteProgram", Shape::DeleteOne, bit(Kind::Program)},
    // Shaders and programs share one namespace; this deletes either.
    {"glDeleteObjectARB", Shape::DeleteOne, std::uint16_t(bit(Kind::Shader) | bit(Kind::Program))},
    {"glGenFramebuffers", Shape::MakeNames, bit(Kind::Framebuffer)},
    {"glGenFramebuffersEXT", Shape::MakeNames, bit(Kind::Framebuffer)},
    {"glCreateFramebuffers", Shape::MakeNames, bit(Kind::Framebuffer)},
    {"glDeleteFramebuffers", Shape::DeleteNames, bit(Kind::Framebuffer)},
    {"glDeleteFramebuffersEXT", Shape::DeleteNames, bit(Kind::Framebuffer)},
    {"glGenVertexArrays", Shape::MakeNames, bit(Kind::VertexArray)},
    {"glGenVertexArraysAPPLE", Shape::MakeNames, bit(Kind::VertexArray)},
    {"glCreateVertexArrays", Shape::MakeNames, bit(Kind::VertexArray)},
    {"glDeleteVertexArrays", Shape::DeleteNames, bit(Kind::VertexArray)},
    {"glDeleteVertexArraysAPPLE", Shape::DeleteNames, bit(Kind::VertexArray)},
    {"glGenQueries", Shape::MakeNames, bit(Kind::Query)},
    {"glGenQueriesARB", Shape::MakeNames, bit(Kind::Query)},
    {"glCreateQueries", Shape::MakeNamesOfTarget, bit(Kind::Query)},
    {"glDeleteQueries", Shape::DeleteNames, bit(Kind::Query)},
    {"glDeleteQueriesARB", Shape::DeleteNames, bit(Kind::Query)},
    {"glGenTransformFeedbacks", Shape::MakeNames, bit(Kind::TransformFeedback)},
    {"glCreateTransformFeedbacks", Shape::MakeNames, bit(Kind::TransformFeedback)},
    {"glDeleteTransformFeedbacks", Shape::DeleteNames, bit(Kind::TransformFeedback)},
    {"glGenProgramPipelines", Shape::MakeNames, bit(Kind::ProgramPipeline)},
    {"glCreateProgramPipelines", Shape::MakeNames, bit(Kind::ProgramPipeline)},
    {"glDeleteProgramPipelines", Shape::DeleteNames, bit(Kind::ProgramPipeline)},
};
constexpr std::size_t entryCount = std::size(entryPoints);

std::vector<Tracker *> &trackers()
{
    static std::vector<Tracker *> list;
    return list;
}

using MakeNamesFn = void(QOPENGLF_APIENTRYP)(GLsizei, GLuint *);
using MakeNamesOfTargetFn = void(QOPENGLF_APIENTRYP)(GLenum, GLsizei, GLuint *);
using MakeOneFn = GLuint(QOPENGLF_APIENTRYP)();
using MakeOneOfTypeFn = GLuint(QOPENGLF_APIENTRYP)(GLenum);
using MakeShaderProgramFn = GLuint(QOPENGLF_APIENTRYP)(GLenum, GLsizei, const GLchar *const *);
using DeleteNamesFn = void(QOPENGLF_APIENTRYP)(GLsizei, const GLuint *);
using DeleteOneFn = void(QOPENGLF_APIENTRYP)(GLuint);

template <typename Fn> Fn as(QFunctionPointer address)
{
    return reinterpret_cast<Fn>(address);
}

} // namespace

// One call of a stand-in: the real function for the current context, and the
// record of what the call made or deleted.
struct Dispatch
{
    std::size_t index;
    QOpenGLContext *current = QOpenGLContext::currentContext();
    Tracker *own = nullptr;
    QFunctionPointer real = nullptr;

    explicit Dispatch(std::size_t entry) : index(entry)
    {
        for (Tracker *tracker : trackers())
            if (current && tracker->m_context == current)
                own = tracker;
        if (own)
            real = own->m_real[index];
        // Called with another context current: that context's own function.
        if (!real && current)
            real = current->getProcAddress(entryPoints[index].name);
    }

    Kind madeKind() const
    {
        const std::uint16_t kinds = entryPoints[index].kinds;
        for (int k = 0; k < kindCount; ++k)
            if (kinds & bit(Kind(k)))
                return Kind(k);
        return Kind::Buffer;
    }

    void made(const GLuint *names, int count) const
    {
        if (own)
            own->m_alive.made(madeKind(), names, count);
    }

    void deleted(const GLuint *names, int count) const
    {
        if (!current)
            return;
        for (Tracker *tracker : trackers()) {
            QOpenGLContext *context = tracker->m_context;
            if (!context)
                continue;
            const bool sameContext = context == current;
            const bool sameGroup = context->shareGroup() == current->shareGroup();
            for (int k = 0; k < kindCount; ++k) {
                const Kind kind = Kind(k);
                if ((entryPoints[index].kinds & bit(kind)) && (sameContext || (sameGroup && info(kind).shared)))
                    tracker->m_alive.deleted(kind, names, count);
            }
        }
    }
};

namespace {

// With no context current a GL call does nothing; the stand-ins then make no names.
template <std::size_t I> void QOPENGLF_APIENTRY makeNames(GLsizei n, GLuint *names)
{
    const Dispatch call(I);
    if (!call.real) {
        std::fill_n(names, std::max(0, int(n)), 0u);
        return;
    }
    as<MakeNamesFn>(call.real)(n, names);
    call.made(names, n);
}

template <std::size_t I> void QOPENGLF_APIENTRY makeNamesOfTarget(GLenum target, GLsizei n, GLuint *names)
{
    const Dispatch call(I);
    if (!call.real) {
        std::fill_n(names, std::max(0, int(n)), 0u);
        return;
    }
    as<MakeNamesOfTargetFn>(call.real)(target, n, names);
    call.made(names, n);
}

template <std::size_t I> GLuint QOPENGLF_APIENTRY makeOne()
{
    const Dispatch call(I);
    const GLuint name = call.real ? as<MakeOneFn>(call.real)() : 0;
    call.made(&name, 1);
    return name;
}

template <std::size_t I> GLuint QOPENGLF_APIENTRY makeOneOfType(GLenum type)
{
    const Dispatch call(I);
    const GLuint name = call.real ? as<MakeOneOfTypeFn>(call.real)(type) : 0;
    call.made(&name, 1);
    return name;
}

template <std::size_t I>
GLuint QOPENGLF_APIENTRY makeShaderProgram(GLenum type, GLsizei count, const GLchar *const *sources)
{
    const Dispatch call(I);
    const GLuint name = call.real ? as<MakeShaderProgramFn>(call.real)(type, count, sources) : 0;
    call.made(&name, 1);
    return name;
}

template <std::size_t I> void QOPENGLF_APIENTRY deleteNames(GLsizei n, const GLuint *names)
{
    const Dispatch call(I);
    if (!call.real)
        return;
    call.deleted(names, n);
    as<DeleteNamesFn>(call.real)(n, names);
}

template <std::size_t I> void QOPENGLF_APIENTRY deleteOne(GLuint name)
{
    const Dispatch call(I);
    if (!call.real)
        return;
    call.deleted(&name, 1);
    as<DeleteOneFn>(call.real)(name);
}

template <std::size_t I> QFunctionPointer standInFor()
{
    constexpr Shape shape = entryPoints[I].shape;
    if constexpr (shape == Shape::MakeNames)
        return reinterpret_cast<QFunctionPointer>(&makeNames<I>);
    else if constexpr (shape == Shape::MakeNamesOfTarget)
        return reinterpret_cast<QFunctionPointer>(&makeNamesOfTarget<I>);
    else if constexpr (shape == Shape::MakeOne)
        return reinterpret_cast<QFunctionPointer>(&makeOne<I>);
    else if constexpr (shape == Shape::MakeOneOfType)
        return reinterpret_cast<QFunctionPointer>(&makeOneOfType<I>);
    else if constexpr (shape == Shape::MakeShaderProgram)
        return reinterpret_cast<QFunctionPointer>(&makeShaderProgram<I>);
    else if constexpr (shape == Shape::DeleteNames)
        return reinterpret_cast<QFunctionPointer>(&deleteNames<I>);
    else
        return reinterpret_cast<QFunctionPointer>(&deleteOne<I>);
}

template <std::size_t... I> std::array<QFunctionPointer, entryCount> makeStandIns(std::index_sequence<I...>)
{
    return {standInFor<I>()...};
}

const std::array<QFunctionPointer, entryCount> &standIns()
{
    static const std::array<QFunctionPointer, entryCount> functions =
        makeStandIns(std::make_index_sequence<entryCount>());
    return functions;
}

std::ptrdiff_t entryIndex(const char *name)
{
    if (!name)
        return -1;
    const auto found = std::find_if(std::begin(entryPoints), std::end(entryPoints),
                                    [name](const EntryPoint &entry) { return std::strcmp(entry.name, name) == 0; });
    return found == std::end(entryPoints) ? -1 : found - std::begin(entryPoints);
}

} // namespace

const KindInfo &info(Kind kind)
{
    return kindInfos[int(kind)];
}

const EntryPoint *findEntryPoint(const char *name)
{
    const std::ptrdiff_t index = entryIndex(name);
    return index < 0 ? nullptr : &entryPoints[index];
}

void Ledger::made(Kind kind, const GLuint *names, int count)
{
    for (int i = 0; i < count; ++i)
        if (names[i] != 0)
            m_alive[int(kind)].insert(names[i]);
}

void Ledger::deleted(Kind kind, const GLuint *names, int count)
{
    for (int i = 0; i < count; ++i)
        m_alive[int(kind)].erase(names[i]);
}

int Ledger::count(Kind kind) const
{
    return int(m_alive[int(kind)].size());
}

int Ledger::total() const
{
    int sum = 0;
    for (const std::set<GLuint> &names : m_alive)
        sum += int(names.size());
    return sum;
}

std::vector<GLuint> Ledger::names(Kind kind) const
{
    const std::set<GLuint> &alive = m_alive[int(kind)];
    return std::vector<GLuint>(alive.begin(), alive.end());
}

QString Ledger::describe() const
{
    QStringList parts;
    for (int k = 0; k < kindCount; ++k)
        if (const int n = count(Kind(k)))
            parts << QStringLiteral("%1 %2").arg(QLatin1String(kindInfos[k].label)).arg(n);
    return parts.join(QStringLiteral(", "));
}

Tracker::Tracker(QOpenGLContext *context) : m_context(context), m_real(entryCount, nullptr)
{
    trackers().push_back(this);
}

Tracker::~Tracker()
{
    auto &list = trackers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

QFunctionPointer Tracker::resolve(const char *name, QFunctionPointer address)
{
    const std::ptrdiff_t index = entryIndex(name);
    if (index < 0 || !address)
        return address;
    m_real[std::size_t(index)] = address;
    return standIns()[std::size_t(index)];
}

QOpenGLContext *Tracker::context() const
{
    return m_context;
}

const Ledger &Tracker::alive() const
{
    return m_alive;
}

Ledger Tracker::deleteAlive()
{
    Ledger deleted;
    if (!m_context || QOpenGLContext::currentContext() != m_context)
        return deleted;
    // The real functions, not the stand-ins: this record is cleared as a whole.
    for (int k = 0; k < kindCount; ++k) {
        const Kind kind = Kind(k);
        const std::vector<GLuint> names = m_alive.names(kind);
        const QFunctionPointer function = names.empty() ? nullptr : m_context->getProcAddress(kindInfos[k].deleteFunction);
        if (!function)
            continue;
        if (kind == Kind::Shader || kind == Kind::Program) {
            for (const GLuint name : names)
                as<DeleteOneFn>(function)(name);
        } else {
            as<DeleteNamesFn>(function)(GLsizei(names.size()), names.data());
        }
        deleted.made(kind, names.data(), int(names.size()));
    }
    m_alive = Ledger();
    return deleted;
}

} // namespace gltracker
