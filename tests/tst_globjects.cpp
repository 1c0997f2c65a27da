// The GL objects of the 3D view's engine: the tracker's record on real
// contexts, no object left in the share group once an engine has gone, and
// reloads, copies and engine destruction that never touch another context.

#include "f3dwidget.h"
#include "fixtures.h"
#include "glcontextscope.h"
#include "gltracker.h"
#include "guardfixture.h"
#include "loadedview.h"

#include <QApplication>
#include <QClipboard>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <set>

using gltracker::Kind;
using gltracker::Shape;

Q_DECLARE_METATYPE(gltracker::Shape)

namespace {

using MakeNamesFn = void(QOPENGLF_APIENTRYP)(GLsizei, GLuint *);
using DeleteNamesFn = void(QOPENGLF_APIENTRYP)(GLsizei, const GLuint *);
using MakeOneOfTypeFn = GLuint(QOPENGLF_APIENTRYP)(GLenum);
using MakeOneFn = GLuint(QOPENGLF_APIENTRYP)();
using DeleteOneFn = void(QOPENGLF_APIENTRYP)(GLuint);

// A context of its own on an offscreen surface, optionally in another's share group.
struct OffscreenContext
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    explicit OffscreenContext(QOpenGLContext *shareWith = nullptr)
    {
        surface.create();
        context.setShareContext(shareWith);
        context.create();
    }
    bool makeCurrent() { return context.makeCurrent(&surface); }
    QOpenGLExtraFunctions *gl() { return context.extraFunctions(); }
};

// The stand-in the tracker hands out for `name`, as the library would get it.
template <typename Fn> Fn standIn(gltracker::Tracker &tracker, QOpenGLContext &context, const char *name)
{
    return reinterpret_cast<Fn>(tracker.resolve(name, context.getProcAddress(name)));
}

// Which names 1..maxName are objects in the share group of the current
// context, by kind: seen by the context itself, not by any record.
using SharedNames = std::map<QString, std::set<GLuint>>;
SharedNames sharedNamesAlive(QOpenGLExtraFunctions *gl)
{
    constexpr GLuint maxName = 1u << 16;
    const std::pair<const char *, std::function<GLboolean(GLuint)>> kinds[] = {
        {"buffers", [gl](GLuint n) { return gl->glIsBuffer(n); }},
        {"textures", [gl](GLuint n) { return gl->glIsTexture(n); }},
        {"renderbuffers", [gl](GLuint n) { return gl->glIsRenderbuffer(n); }},
        {"samplers", [gl](GLuint n) { return gl->glIsSampler(n); }},
        {"shaders", [gl](GLuint n) { return gl->glIsShader(n); }},
        {"programs", [gl](GLuint n) { return gl->glIsProgram(n); }},
    };
    SharedNames alive;
    for (const auto &[label, isObject] : kinds)
        for (GLuint name = 1; name <= maxName; ++name)
            if (isObject(name))
                alive[label].insert(name);
    return alive;
}

// "renderbuffers 2 3" for each kind with names in `after` that `before` lacks.
QString namesAdded(const SharedNames &before, const SharedNames &after)
{
    QStringList added;
    for (const auto &[label, names] : after) {
        QStringList extra;
        for (GLuint name : names)
            if (!before.count(label) || !before.at(label).count(name))
                extra << QString::number(name);
        if (!extra.isEmpty())
            added << label + ' ' + extra.join(' ');
    }
    return added.join(", ");
}

// Objects of each kind a context other than the view's holds while a view works.
struct ForeignObjects
{
    static constexpr int count = 64;
    GLuint buffers[count] = {};
    GLuint textures[count] = {};
    GLuint vertexArrays[count] = {};

    void make(QOpenGLExtraFunctions *gl)
    {
        gl->glGenBuffers(count, buffers);
        gl->glGenTextures(count, textures);
        gl->glGenVertexArrays(count, vertexArrays);
        const char byte = 0;
        for (int i = 0; i < count; ++i) {
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            gl->glBufferData(GL_ARRAY_BUFFER, 1, &byte, GL_STATIC_DRAW);
            gl->glBindTexture(GL_TEXTURE_2D, textures[i]);
            gl->glBindVertexArray(vertexArrays[i]);
        }
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glBindVertexArray(0);
        while (gl->glGetError() != GL_NO_ERROR) {
        }
    }

    // Empty when every object is still there and no call failed meanwhile.
    QString lost(QOpenGLExtraFunctions *gl) const
    {
        QStringList lost;
        for (int i = 0; i < count; ++i) {
            if (!gl->glIsBuffer(buffers[i]))
                lost << QString("buffer %1").arg(buffers[i]);
            if (!gl->glIsTexture(textures[i]))
                lost << QString("texture %1").arg(textures[i]);
            if (!gl->glIsVertexArray(vertexArrays[i]))
                lost << QString("vertex array %1").arg(vertexArrays[i]);
        }
        if (const GLenum error = gl->glGetError())
            lost << QString("error 0x%1").arg(error, 0, 16);
        return lost.join(", ");
    }
};

// The view's surface destroyed for a while, as when its context is lost:
// making the context current fails until it is made again.
class LostSurface
{
public:
    explicit LostSurface(QOpenGLWidget *view)
    {
        view->makeCurrent();
        m_surface = static_cast<QOffscreenSurface *>(QOpenGLContext::currentContext()->surface());
        view->doneCurrent();
        m_surface->destroy();
    }
    ~LostSurface() { m_surface->create(); }
    LostSurface(const LostSurface &) = delete;
    LostSurface &operator=(const LostSurface &) = delete;

private:
    QOffscreenSurface *m_surface = nullptr;
};

bool showsContent(F3DWidget *view)
{
    const QImage image = view->grabFramebuffer();
    return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) != image.pixel(2, 2);
}

// The operations that re-add the scene, each on a file where it changes something.
struct Reload
{
    const char *name;
    const char *file;
    std::function<bool(F3DWidget &)> run;
};
const Reload reloads[] = {
    {"up direction", "cube.stl", [](F3DWidget &view) { return view.setUpDirection("+Z"); }},
    {"scene camera", "cameras.gltf", [](F3DWidget &view) { return view.setCameraIndex(1); }},
    {"animation clip", "animated.gltf", [](F3DWidget &view) { return view.setAnimationSelection(1); }},
    {"plugin argument", "cube.stl",
     [](F3DWidget &view) { return view.applyOptions({"--scene.up_direction=+X"}).contains("scene.up_direction"); }},
};

} // namespace

class TestGLObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { testlog::lines.clear(); }

    void entryPoints_data();
    void entryPoints();
    void ledger();
    void trackerRecordsWhereObjectsLive();
    void trackerWithoutAContext();
    void contextScope();

    void nothingLeftAfterTheEngine_data();
    void nothingLeftAfterTheEngine();
    void reloadLeavesOtherContextAlone_data();
    void reloadLeavesOtherContextAlone();
    void lostContext();

private:
    QTemporaryDir m_dir;
};

void TestGLObjects::initTestCase()
{
    guardfixture::switchOff();
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(!fixtures::writeAsciiStlCube(dir.filePath("cube.stl")).isEmpty());
    QVERIFY(!fixtures::writeTexturedGltf(dir.filePath("textured.gltf")).isEmpty());
    QVERIFY(!fixtures::writeAnimatedGltf(dir.filePath("animated.gltf")).isEmpty());
    QVERIFY(!fixtures::writeGltfWithCameras(dir.filePath("cameras.gltf")).isEmpty());
    QVERIFY(!fixtures::writeMetaImageVolume(dir.filePath("volume.mha"), 32).isEmpty());
    QVERIFY(!fixtures::writePlyPointCloud(dir.filePath("points.ply")).isEmpty());
    QVERIFY(QOpenGLContext::globalShareContext());
    testlog::install();
}

void TestGLObjects::entryPoints_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("kinds");
    const auto row = [](const char *name, Shape shape, int kinds) {
        QTest::newRow(name) << QByteArray(name) << true << shape << kinds;
    };
    row("glGenBuffers", Shape::MakeNames, gltracker::bit(Kind::Buffer));
    row("glDeleteBuffersARB", Shape::DeleteNames, gltracker::bit(Kind::Buffer));
    row("glCreateTextures", Shape::MakeNamesOfTarget, gltracker::bit(Kind::Texture));
    row("glGenRenderbuffersEXT", Shape::MakeNames, gltracker::bit(Kind::Renderbuffer));
    row("glCreateShader", Shape::MakeOneOfType, gltracker::bit(Kind::Shader));
    row("glCreateProgram", Shape::MakeOne, gltracker::bit(Kind::Program));
    row("glCreateShaderProgramv", Shape::MakeShaderProgram, gltracker::bit(Kind::Program));
    row("glDeleteObjectARB", Shape::DeleteOne, gltracker::bit(Kind::Shader) | gltracker::bit(Kind::Program));
    row("glDeleteVertexArrays", Shape::DeleteNames, gltracker::bit(Kind::VertexArray));
    row("glCreateQueries", Shape::MakeNamesOfTarget, gltracker::bit(Kind::Query));
    for (const char *name : {"glGenerateMipmap", "glBindBuffer", "glIsBuffer", "glGenBuffersX", ""})
        QTest::newRow(*name ? name : "empty") << QByteArray(name) << false << Shape::MakeNames << 0;
}

void TestGLObjects::entryPoints()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, tracked);
    QFETCH(Shape, shape);
    QFETCH(int, kinds);
    const gltracker::EntryPoint *entry = gltracker::findEntryPoint(name.constData());
    QCOMPARE(entry != nullptr, tracked);
    if (entry) {
        QCOMPARE(entry->shape, shape);
        QCOMPARE(int(entry->kinds), kinds);
    }
    QVERIFY(!gltracker::findEntryPoint(nullptr));
}

void TestGLObjects::ledger()
{
    gltracker::Ledger ledger;
    QCOMPARE(ledger.total(), 0);
    QCOMPARE(ledger.describe(), QString());
    const GLuint made[] = {3, 0, 4, 3};
    ledger.made(Kind::Renderbuffer, made, 4); // 0 is no object, 3 counts once
    const GLuint texture[] = {3};
    ledger.made(Kind::Texture, texture, 1); // the same number in another namespace
    QCOMPARE(ledger.count(Kind::Renderbuffer), 2);
    QCOMPARE(ledger.names(Kind::Renderbuffer), (std::vector<GLuint>{3, 4}));
    QCOMPARE(ledger.describe(), QString("textures 1, renderbuffers 2"));

    const GLuint gone[] = {4, 9};
    ledger.deleted(Kind::Renderbuffer, gone, 2); // 9 was never made here
    QCOMPARE(ledger.names(Kind::Renderbuffer), std::vector<GLuint>{3});
    QCOMPARE(ledger.count(Kind::Texture), 1);
    QCOMPARE(ledger.total(), 2);
    QCOMPARE(gltracker::info(Kind::Renderbuffer).shared, true);
    QCOMPARE(gltracker::info(Kind::VertexArray).shared, false);
}

void TestGLObjects::trackerRecordsWhereObjectsLive()
{
    OffscreenContext own, sharing(&own.context), other;
    QVERIFY(own.makeCurrent());
    gltracker::Tracker tracker(&own.context);
    QCOMPARE(tracker.context(), &own.context);
    QOpenGLContext &c = own.context;
    const auto genBuffers = standIn<MakeNamesFn>(tracker, c, "glGenBuffers");
    const auto deleteBuffers = standIn<DeleteNamesFn>(tracker, c, "glDeleteBuffers");
    const auto genVertexArrays = standIn<MakeNamesFn>(tracker, c, "glGenVertexArrays");
    const auto deleteVertexArrays = standIn<DeleteNamesFn>(tracker, c, "glDeleteVertexArrays");
    const auto createShader = standIn<MakeOneOfTypeFn>(tracker, c, "glCreateShader");
    const auto createProgram = standIn<MakeOneFn>(tracker, c, "glCreateProgram");
    const auto deleteProgram = standIn<DeleteOneFn>(tracker, c, "glDeleteProgram");
    QVERIFY(tracker.resolve("glBindBuffer", c.getProcAddress("glBindBuffer")) == c.getProcAddress("glBindBuffer"));
    QVERIFY(!tracker.resolve("glGenBuffers", nullptr));

    GLuint buffers[3] = {};
    genBuffers(3, buffers);
    for (GLuint buffer : buffers)
        own.gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    deleteBuffers(1, buffers);
    GLuint vertexArrays[2] = {};
    genVertexArrays(2, vertexArrays);
    for (GLuint vertexArray : vertexArrays)
        own.gl()->glBindVertexArray(vertexArray);
    own.gl()->glBindVertexArray(0);
    const GLuint shader = createShader(GL_VERTEX_SHADER);
    const GLuint programs[] = {createProgram(), createProgram()};
    deleteProgram(programs[0]);
    QCOMPARE(tracker.alive().describe(), QString("buffers 2, shaders 1, programs 1, vertex arrays 2"));

    // Another context of the share group: its buffers are ours, its vertex arrays its own.
    QVERIFY(sharing.makeCurrent());
    deleteBuffers(1, &buffers[1]);
    deleteVertexArrays(1, &vertexArrays[0]);
    GLuint made = 0;
    genBuffers(1, &made);
    sharing.gl()->glBindBuffer(GL_ARRAY_BUFFER, made);
    QCOMPARE(tracker.alive().describe(), QString("buffers 1, shaders 1, programs 1, vertex arrays 2"));
    // A context of another share group has nothing of ours.
    QVERIFY(other.makeCurrent());
    deleteBuffers(1, &buffers[2]);
    QCOMPARE(tracker.alive().count(Kind::Buffer), 1);
    QCOMPARE(tracker.deleteAlive().total(), 0);
    QCOMPARE(tracker.alive().total(), 5);

    QVERIFY(own.makeCurrent());
    QVERIFY(own.gl()->glIsBuffer(buffers[2]));
    const gltracker::Ledger deleted = tracker.deleteAlive();
    QCOMPARE(deleted.describe(), QString("buffers 1, shaders 1, programs 1, vertex arrays 2"));
    QCOMPARE(deleted.names(Kind::Program), std::vector<GLuint>{programs[1]});
    QCOMPARE(tracker.alive().total(), 0);
    QVERIFY(!own.gl()->glIsBuffer(buffers[2]));
    QVERIFY(!own.gl()->glIsShader(shader));
    QVERIFY(!own.gl()->glIsProgram(programs[1]));
    for (GLuint vertexArray : vertexArrays)
        QVERIFY(!own.gl()->glIsVertexArray(vertexArray));
    QCOMPARE(own.gl()->glGetError(), GLenum(GL_NO_ERROR));
    QVERIFY(own.gl()->glIsBuffer(made)); // made with another context current: not ours to delete
    own.context.doneCurrent();
}

void TestGLObjects::trackerWithoutAContext()
{
    OffscreenContext own;
    QVERIFY(own.makeCurrent());
    auto tracker = std::make_unique<gltracker::Tracker>(&own.context);
    const auto genTextures = standIn<MakeNamesFn>(*tracker, own.context, "glGenTextures");
    const auto deleteTextures = standIn<DeleteNamesFn>(*tracker, own.context, "glDeleteTextures");
    const auto createShader = standIn<MakeOneOfTypeFn>(*tracker, own.context, "glCreateShader");
    GLuint texture = 0;
    genTextures(1, &texture);
    own.context.doneCurrent();

    // No context current: a GL call does nothing, and neither do the stand-ins.
    GLuint names[2] = {77, 78};
    genTextures(2, names);
    QCOMPARE(names[0], 0u);
    QCOMPARE(names[1], 0u);
    QCOMPARE(createShader(GL_FRAGMENT_SHADER), 0u);
    deleteTextures(1, &texture);
    QCOMPARE(tracker->alive().names(Kind::Texture), std::vector<GLuint>{texture});
    QCOMPARE(tracker->deleteAlive().total(), 0);

    // A tracker gone leaves the stand-ins calling the current context's own functions.
    tracker.reset();
    QVERIFY(own.makeCurrent());
    GLuint more = 0;
    genTextures(1, &more);
    QVERIFY(more != 0);
    deleteTextures(1, &more);
    deleteTextures(1, &texture);
    QCOMPARE(own.gl()->glGetError(), GLenum(GL_NO_ERROR));
    own.context.doneCurrent();
}

void TestGLObjects::contextScope()
{
    QWidget frame;
    frame.resize(200, 150);
    auto *widget = new QOpenGLWidget(&frame);
    widget->resize(frame.size());
    {
        const GLContextScope unshown(widget); // no context yet
        QVERIFY(!unshown);
    }
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_VERIFY(widget->isValid());

    OffscreenContext other;
    QVERIFY(other.makeCurrent());
    {
        GLContextScope scope(widget);
        QVERIFY(bool(scope));
        QCOMPARE(QOpenGLContext::currentContext(), widget->context());
        scope.release();
        QVERIFY(!scope);
        QCOMPARE(QOpenGLContext::currentContext(), nullptr);
    }
    widget->makeCurrent();
    {
        const GLContextScope scope(widget);
        QVERIFY(bool(scope));
    }
    QCOMPARE(QOpenGLContext::currentContext(), widget->context()); // it was current before
    widget->doneCurrent();
    {
        const LostSurface lost(widget);
        const GLContextScope scope(widget);
        QVERIFY(!scope);
        QVERIFY(QOpenGLContext::currentContext() != widget->context());
    }
    const GLContextScope again(widget);
    QVERIFY(bool(again));
}

void TestGLObjects::nothingLeftAfterTheEngine_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("mesh") << "cube.stl" << QStringList();
    QTest::newRow("textured glTF") << "textured.gltf" << QStringList();
    QTest::newRow("animated glTF") << "animated.gltf" << QStringList();
    QTest::newRow("volume") << "volume.mha" << QStringList{"--model.volume.enable=1", "--model.coloring=scivis"};
    QTest::newRow("point cloud") << "points.ply" << QStringList();
}

void TestGLObjects::nothingLeftAfterTheEngine()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    // Stands for the host's window: a context that stays while the views come and go.
    OffscreenContext staying(QOpenGLContext::globalShareContext());
    QVERIFY(staying.makeCurrent());
    const SharedNames before = sharedNamesAlive(staying.gl());
    staying.context.doneCurrent();

    auto loaded = std::make_unique<LoadedView>();
    QVERIFY(loaded->open(m_dir.filePath(file)));
    QVERIFY(QOpenGLContext::areSharing(loaded->view->context(), &staying.context));
    QCOMPARE(loaded->view->applyOptions(options).size(), options.size());
    if (loaded->view->isAnimationRunning()) {
        QTest::qWait(500); // a few frames of the animation
        loaded->view->setAnimationState(false);
    }
    loaded->settle();
    QVERIFY(showsContent(loaded->view));
    loaded.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(testlog::lines.filter("[F3D] [error]").isEmpty(), qPrintable(testlog::lines.join('\n')));

    QVERIFY(staying.makeCurrent());
    const SharedNames after = sharedNamesAlive(staying.gl());
    staying.context.doneCurrent();
    QVERIFY2(namesAdded(before, after).isEmpty(), qPrintable("still alive: " + namesAdded(before, after)));
}

void TestGLObjects::reloadLeavesOtherContextAlone_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(reloads)); ++i)
        QTest::newRow(reloads[i].name) << i;
}

void TestGLObjects::reloadLeavesOtherContextAlone()
{
    QFETCH(int, index);
    const Reload &reload = reloads[index];
    LoadedView loaded;
    QVERIFY(loaded.open(m_dir.filePath(reload.file)));
    loaded.view->setAnimationState(false);
    loaded.settle();

    OffscreenContext other;
    QVERIFY(other.makeCurrent());
    ForeignObjects objects;
    objects.make(other.gl());
    QVERIFY(reload.run(*loaded.view));
    QVERIFY(QOpenGLContext::currentContext() != loaded.view->context());

    QVERIFY(other.makeCurrent());
    QVERIFY2(objects.lost(other.gl()).isEmpty(), qPrintable("lost: " + objects.lost(other.gl())));
    other.context.doneCurrent();
    loaded.settle();
    QVERIFY(showsContent(loaded.view));
}

void TestGLObjects::lostContext()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_dir.filePath("cube.stl")));
    loaded.settle();
    F3DWidget &view = *loaded.view;
    QSignalSpy toasts(&view, &F3DWidget::sigInfoToast);
    QSignalSpy errors(&view, &F3DWidget::sigError);
    QGuiApplication::clipboard()->setText("kept");
    {
        const LostSurface lost(&view);
        // As without an engine: false and silent, the clipboard as it was.
        QVERIFY(!view.copyTransparentImageToClipboard());
        QCOMPARE(toasts.count() + errors.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
        // A reload re-adds nothing; the caller reports the change it could not make.
        QVERIFY(!view.setUpDirection("+Z"));
        QCOMPARE(view.upDirection(), QString("+Y"));
        QCOMPARE(errors.count(), 1);
    }
    QVERIFY(view.copyTransparentImageToClipboard());
    QCOMPARE(toasts.count(), 1);
    QVERIFY(view.setUpDirection("+Z"));

    // The engine goes without its context: its deletions reach no other one.
    OffscreenContext other;
    QVERIFY(other.makeCurrent());
    ForeignObjects objects;
    objects.make(other.gl());
    {
        const LostSurface lost(&view);
        QVERIFY(other.makeCurrent());
        QVERIFY(!view.load(m_dir.filePath("missing.stl"), {}));
        QVERIFY(!view.getOption("ui.axis").isValid()); // no engine any more
    }
    QVERIFY(other.makeCurrent());
    QVERIFY2(objects.lost(other.gl()).isEmpty(), qPrintable("lost: " + objects.lost(other.gl())));
    other.context.doneCurrent();
}

int main(int argc, char **argv)
{
    // Every view's context then shares with the global one, which lives as long
    // as the application, as a host's window does.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestGLObjects test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_globjects.moc"
