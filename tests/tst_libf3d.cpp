// Guards our declarations of the libf3d API against the installed library:
// the virtual slot order is read from the binary, and every type passed or
// returned by value is exercised on real files (this test runs under
// AddressSanitizer, so a wrong layout shows as a memory error).

#include "elfvtables.h"
#include "fixtures.h"

#include <algorithm>
#include <f3d/engine.h>
#include <f3d/image.h>
#include <f3d/log.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/types.h>
#include <f3d/window.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its slot in the vtable.
//
// The rows below name every function with its whole type, return type
// included (declaredSlot<Type>(&Class::function) compiles only if the
// declaration has exactly that type). This file is also compiled against the
// libf3d SDK's own headers (the libf3d_sdk tests), so the types written here
// are those of both declarations: return types, which the binary does not
// record, are checked against the SDK that way.
template <typename Member> int declaredSlot(Member member)
{
    // A pointer to member function takes two words under this ABI: the encoded target and the
    // adjustment applied to the object pointer before the call. Only the first word is used below.
    struct Raw
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    // Stops the build on an ABI whose member pointers have another size, where the copy below
    // would read the wrong bytes.
    static_assert(sizeof(Member) == sizeof(Raw));
    // Copying the bytes reads the representation without breaking the aliasing rules, which a cast
    // to Raw would.
    std::memcpy(&raw, &member, sizeof raw);
    // A set low bit marks a virtual function. With 8-byte pointers the third slot lies at byte
    // offset 16 and is stored as 17, so (17 - 1) / 8 gives slot 2. A non-virtual function is
    // stored as its plain address, with the low bit clear, and gives -1, which
    // virtualSlotsMatchTheLibrary rejects.
    return (raw.pointer & 1) ? int((raw.pointer - 1) / sizeof(void *)) : -1;
}

// Pairs the slot the compiler derives from our header with the function expected there. The pair
// is compared with the symbol names read from the library, so the text must match the demangled
// form character for character.
struct SlotRow
{
    // Zero-based index into the vtable, or -1 if the function turned out not to be virtual.
    int declared;
    const char *binaryFunction; // as the library's implementation class names it
};

using fs_path = const std::filesystem::path &;

// Every virtual function we declare, with the function the library puts in that slot.
std::vector<SlotRow> sceneSlots()
{
    using S = f3d::scene;
    // The list has to be complete, because its size is taken as the slot where the destructor
    // begins. The order of rows is free, since each row carries its own slot. The explicit member
    // type also picks the wanted overload among the six add functions.
    return {
        {declaredSlot<S &(S::*)(fs_path)>(&S::add), "add(std::filesystem::__cxx11::path const&)"},
        {declaredSlot<S &(S::*)(const std::vector<std::filesystem::path> &)>(&S::add),
         "add(std::vector<std::filesystem::__cxx11::path, std::allocator<std::filesystem::__cxx11::path> > const&)"},
        {declaredSlot<S &(S::*)(const std::vector<std::string> &)>(&S::add),
         "add(std::vector<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, "
         "std::allocator<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > > > const&)"},
        {declaredSlot<S &(S::*)(const f3d::mesh_t &)>(&S::add), "add(f3d::mesh_t const&)"},
        {declaredSlot<S &(S::*)(std::shared_ptr<f3d::mesh_view>)>(&S::add), "add(std::shared_ptr<f3d::mesh_view>)"},
        {declaredSlot<S &(S::*)(const std::byte *, std::size_t)>(&S::add), "add(std::byte const*, unsigned long)"},
        {declaredSlot<S &(S::*)()>(&S::clear), "clear()"},
        {declaredSlot<std::vector<std::filesystem::path> (S::*)() const>(&S::getAddedFiles),
         "getAddedFiles[abi:cxx11]() const"},
        {declaredSlot<int (S::*)(const f3d::light_state_t &) const>(&S::addLight),
         "addLight(f3d::light_state_t const&) const"},
        {declaredSlot<int (S::*)() const>(&S::getLightCount), "getLightCount() const"},
        {declaredSlot<f3d::light_state_t (S::*)(int) const>(&S::getLight), "getLight(int) const"},
        {declaredSlot<S &(S::*)(int, const f3d::light_state_t &)>(&S::updateLight),
         "updateLight(int, f3d::light_state_t const&)"},
        {declaredSlot<S &(S::*)(int)>(&S::removeLight), "removeLight(int)"},
        {declaredSlot<S &(S::*)()>(&S::removeAllLights), "removeAllLights()"},
        {declaredSlot<std::vector<f3d::node_state_t> (S::*)() const>(&S::getSceneHierarchy),
         "getSceneHierarchy() const"},
        {declaredSlot<S &(S::*)(int, bool)>(&S::setNodeVisibility), "setNodeVisibility(int, bool)"},
        {declaredSlot<f3d::scene_info_t (S::*)() const>(&S::getSceneInfo), "getSceneInfo() const"},
        {declaredSlot<f3d::file_availability (S::*)(fs_path)>(&S::supports),
         "supports(std::filesystem::__cxx11::path const&)"},
        {declaredSlot<f3d::animation &(S::*)()>(&S::getAnimation), "getAnimation()"},
    };
}

// The tag [abi:cxx11] in some names is part of the demangled symbol. GCC adds it when the new
// std::string occurs in the return type but not in the parameters, as for getNames. Leaving it out
// would make the text comparison fail.
std::vector<SlotRow> animationSlots()
{
    using A = f3d::animation;
    return {
        {declaredSlot<A &(A::*)(double)>(&A::loadTime), "loadTime(double)"},
        {declaredSlot<std::pair<double, double> (A::*)()>(&A::getTimeRange), "getTimeRange()"},
        {declaredSlot<std::vector<double> (A::*)()>(&A::getKeyFrames), "getKeyFrames()"},
        {declaredSlot<unsigned int (A::*)() const>(&A::count), "count() const"},
        {declaredSlot<std::string (A::*)(std::optional<int>) const>(&A::getName),
         "getName[abi:cxx11](std::optional<int>) const"},
        {declaredSlot<std::vector<std::string> (A::*)() const>(&A::getNames), "getNames[abi:cxx11]() const"},
        {declaredSlot<A &(A::*)(A::Direction)>(&A::toggle), "toggle(f3d::animation::Direction)"},
        {declaredSlot<A &(A::*)(A::Direction)>(&A::start), "start(f3d::animation::Direction)"},
        {declaredSlot<A &(A::*)()>(&A::stop), "stop()"},
        {declaredSlot<bool (A::*)()>(&A::isPlaying), "isPlaying()"},
        {declaredSlot<A::Direction (A::*)()>(&A::getDirection), "getDirection()"},
    };
}

// The aliases Size, Length and Conversion each stand for a signature shared by several functions,
// so those rows differ only in the function they name. A std::size_t parameter appears as unsigned
// long in the library's names, as it does on 64-bit Linux.
std::vector<SlotRow> windowSlots()
{
    using W = f3d::window;
    using Size = std::pair<int, int> (W::*)() const;
    using Length = int (W::*)() const;
    using Conversion = f3d::point3_t (W::*)(const f3d::point3_t &) const;
    return {
        {declaredSlot<W::Type (W::*)()>(&W::getType), "getType()"},
        {declaredSlot<bool (W::*)()>(&W::isOffscreen), "isOffscreen()"},
        {declaredSlot<double (W::*)()>(&W::getDPIScale), "getDPIScale()"},
        {declaredSlot<f3d::camera &(W::*)()>(&W::getCamera), "getCamera()"},
        {declaredSlot<bool (W::*)()>(&W::render), "render()"},
        {declaredSlot<f3d::image (W::*)(bool)>(&W::renderToImage), "renderToImage(bool)"},
        {declaredSlot<std::shared_ptr<f3d::video_frame> (W::*)()>(&W::getVideoFrame), "getVideoFrame()"},
        {declaredSlot<W &(W::*)(int, int)>(&W::setSize), "setSize(int, int)"},
        {declaredSlot<Size>(&W::getSize), "getSize() const"},
        {declaredSlot<Length>(&W::getWidth), "getWidth() const"},
        {declaredSlot<Length>(&W::getHeight), "getHeight() const"},
        {declaredSlot<W &(W::*)(int, int)>(&W::setPosition), "setPosition(int, int)"},
        {declaredSlot<Size>(&W::getPosition), "getPosition() const"},
        {declaredSlot<Length>(&W::getLeft), "getLeft() const"},
        {declaredSlot<Length>(&W::getTop), "getTop() const"},
        {declaredSlot<W &(W::*)(const unsigned char *, std::size_t)>(&W::setIcon),
         "setIcon(unsigned char const*, unsigned long)"},
        {declaredSlot<W &(W::*)(std::string_view)>(&W::setWindowName),
         "setWindowName(std::basic_string_view<char, std::char_traits<char> >)"},
        {declaredSlot<Conversion>(&W::getWorldFromDisplay), "getWorldFromDisplay(f3d::point3_t const&) const"},
        {declaredSlot<Conversion>(&W::getDisplayFromWorld), "getDisplayFromWorld(f3d::point3_t const&) const"},
        {declaredSlot<W &(W::*)(bool)>(&W::setUseHDRICache), "setUseHDRICache(bool)"},
    };
}

// The camera's functions by kind: getters return a value, fillers write into
// their argument and return nothing, setters and moves return the camera.
using C = f3d::camera;
// Getter and Filler tell apart overloads with the same name: getPosition() returns a point, while
// getPosition(point3_t&) writes into one. Without the full type, &C::getPosition would be
// ambiguous.
template <typename T> using Getter = T (C::*)() const;
// The return type is part of the check: a Filler row stops compiling if the declaration returns
// anything but void.
template <typename T> using Filler = void (C::*)(T &) const;
// Setters take their value by const reference even for a plain angle, which is why the symbol
// below reads setViewAngle(double const&).
template <typename T> using Setter = C &(C::*)(const T &);
using Move = C &(C::*)(double);
using Reset = C &(C::*)();

// Twenty-six functions in all. Those that return the camera or nothing are also called for real by
// cameraReturnsMatchTheLibrary, because the names compared here say nothing about return types.
std::vector<SlotRow> cameraSlots()
{
    // angle_deg_t is written as double in the expected names, since an alias leaves no trace in a
    // mangled symbol. The point, vector and state types are classes of their own and keep their
    // names.
    return {
        {declaredSlot<Setter<f3d::point3_t>>(&C::setPosition), "setPosition(f3d::point3_t const&)"},
        {declaredSlot<Getter<f3d::point3_t>>(&C::getPosition), "getPosition() const"},
        {declaredSlot<Filler<f3d::point3_t>>(&C::getPosition), "getPosition(f3d::point3_t&) const"},
        {declaredSlot<Setter<f3d::point3_t>>(&C::setFocalPoint), "setFocalPoint(f3d::point3_t const&)"},
        {declaredSlot<Getter<f3d::point3_t>>(&C::getFocalPoint), "getFocalPoint() const"},
        {declaredSlot<Filler<f3d::point3_t>>(&C::getFocalPoint), "getFocalPoint(f3d::point3_t&) const"},
        {declaredSlot<Setter<f3d::vector3_t>>(&C::setViewUp), "setViewUp(f3d::vector3_t const&)"},
        {declaredSlot<Getter<f3d::vector3_t>>(&C::getViewUp), "getViewUp() const"},
        {declaredSlot<Filler<f3d::vector3_t>>(&C::getViewUp), "getViewUp(f3d::vector3_t&) const"},
        {declaredSlot<Setter<f3d::angle_deg_t>>(&C::setViewAngle), "setViewAngle(double const&)"},
        {declaredSlot<Getter<f3d::angle_deg_t>>(&C::getViewAngle), "getViewAngle() const"},
        {declaredSlot<Filler<f3d::angle_deg_t>>(&C::getViewAngle), "getViewAngle(double&) const"},
        {declaredSlot<Setter<f3d::camera_state_t>>(&C::setState), "setState(f3d::camera_state_t const&)"},
        {declaredSlot<Getter<f3d::camera_state_t>>(&C::getState), "getState() const"},
        {declaredSlot<Filler<f3d::camera_state_t>>(&C::getState), "getState(f3d::camera_state_t&) const"},
        {declaredSlot<Move>(&C::dolly), "dolly(double)"},
        {declaredSlot<C &(C::*)(double, double, double)>(&C::pan), "pan(double, double, double)"},
        {declaredSlot<Move>(&C::zoom), "zoom(double)"},
        {declaredSlot<Move>(&C::roll), "roll(double)"},
        {declaredSlot<Move>(&C::azimuth), "azimuth(double)"},
        {declaredSlot<Move>(&C::yaw), "yaw(double)"},
        {declaredSlot<Move>(&C::elevation), "elevation(double)"},
        {declaredSlot<Move>(&C::pitch), "pitch(double)"},
        {declaredSlot<Reset>(&C::setCurrentAsDefault), "setCurrentAsDefault()"},
        {declaredSlot<Reset>(&C::resetToDefault), "resetToDefault()"},
        {declaredSlot<C &(C::*)(double)>(&C::resetToBounds), "resetToBounds(double)"},
    };
}

// What the library's function in a camera slot leaves in the return register
// (rax), called through the vtable with the declared parameters, and whether
// our declaration says it returns the camera.
struct Returned
{
    // Kept only to be compared with the camera's address. For a function that returns nothing it
    // is a leftover of the call and must not be dereferenced.
    const void *value;
    // Decides which way the comparison goes: true demands that value equals the camera's address,
    // false demands that it differs.
    bool declaredCamera;
};

// Left undefined on purpose of the match: only member functions of the camera fit the two
// specialisations below, and any other type fails to compile.
template <typename Member> struct CameraCall;
// Takes a member function type apart and builds the matching free function type, with the object
// as an explicit first argument. Raw returns a pointer whatever the declaration says, so the
// caller gets the content of the return register even for a void function.
template <typename R, typename... Args> struct CameraCall<R (C::*)(Args...)>
{
    using Raw = const void *(*)(C *, Args...);
    using Result = R;
};
// The same for const members. The qualifier is part of the member type, so the getters that fill
// an argument would not match the specialisation above.
template <typename R, typename... Args> struct CameraCall<R (C::*)(Args...) const>
{
    using Raw = const void *(*)(const C *, Args...);
    using Result = R;
};

// Calls one camera function through the object's own vtable and reports what it left in the return
// register. The slot comes from declaredSlot, so member must be virtual: a result of -1 would
// index in front of the table.
template <typename Member, typename... Values> Returned returnRegister(C &camera, Member member, Values &&...values)
{
    using Call = CameraCall<Member>;
    using Result = typename Call::Result;
    // Worked out from the declaration at compile time, so it records what our header promises and
    // not what the library does.
    constexpr bool returnsCamera = std::is_same_v<Result, C &> || std::is_same_v<Result, const C &>;
    // Other return types cannot go through Raw. A double comes back in a floating-point register,
    // and a large struct is written through a hidden pointer argument, which would shift the
    // arguments that Raw passes.
    static_assert(returnsCamera || std::is_void_v<Result>, "only for functions returning the camera or nothing");
    using Slot = void (*)();
    // The first word of a polymorphic object points at slot 0 of its vtable. The offset-to-top and
    // type information entries lie before that address, so slot numbers can be used as indexes
    // directly.
    const Slot *vtable = *reinterpret_cast<const Slot *const *>(&camera);
    // The slot is read as a generic function pointer and cast to the exact parameter list, so the
    // arguments travel in the registers the library's function reads them from.
    const auto raw = reinterpret_cast<typename Call::Raw>(vtable[declaredSlot(member)]);
    // The camera's address goes in as the object pointer. Temporaries made by the caller, such as
    // the point from c.getPosition(), live until the whole call expression has ended, so
    // references to them stay valid during the call.
    return {raw(&camera, std::forward<Values>(values)...), returnsCamera};
}

// One test row for a camera function. Overloads that fill an argument carry the parameter type in
// their name, to tell them from the getter of the same name.
struct ReturnRow
{
    const char *function;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one supplies its own arguments and hides the differing signatures behind one type.
    Returned (*call)(C &camera);
};

// Neutral arguments: the camera ends where it started.
const ReturnRow cameraReturns[] = {
    {"setPosition", [](C &c) { return returnRegister(c, &C::setPosition, c.getPosition()); }},
    {"getPosition(point3_t&)", [](C &c) { f3d::point3_t p{}; return returnRegister(c, Filler<f3d::point3_t>(&C::getPosition), p); }},
    {"setFocalPoint", [](C &c) { return returnRegister(c, &C::setFocalPoint, c.getFocalPoint()); }},
    {"getFocalPoint(point3_t&)", [](C &c) { f3d::point3_t p{}; return returnRegister(c, Filler<f3d::point3_t>(&C::getFocalPoint), p); }},
    {"setViewUp", [](C &c) { return returnRegister(c, &C::setViewUp, c.getViewUp()); }},
    {"getViewUp(vector3_t&)", [](C &c) { f3d::vector3_t v{}; return returnRegister(c, Filler<f3d::vector3_t>(&C::getViewUp), v); }},
    {"setViewAngle", [](C &c) { return returnRegister(c, &C::setViewAngle, c.getViewAngle()); }},
    {"getViewAngle(angle_deg_t&)", [](C &c) { f3d::angle_deg_t a{}; return returnRegister(c, Filler<f3d::angle_deg_t>(&C::getViewAngle), a); }},
    {"setState", [](C &c) { return returnRegister(c, &C::setState, c.getState()); }},
    {"getState(camera_state_t&)", [](C &c) { f3d::camera_state_t s; return returnRegister(c, Filler<f3d::camera_state_t>(&C::getState), s); }},
    {"dolly", [](C &c) { return returnRegister(c, &C::dolly, 1.0); }},
    {"pan", [](C &c) { return returnRegister(c, &C::pan, 0.0, 0.0, 0.0); }},
    {"zoom", [](C &c) { return returnRegister(c, &C::zoom, 1.0); }},
    {"roll", [](C &c) { return returnRegister(c, &C::roll, 0.0); }},
    {"azimuth", [](C &c) { return returnRegister(c, &C::azimuth, 0.0); }},
    {"yaw", [](C &c) { return returnRegister(c, &C::yaw, 0.0); }},
    {"elevation", [](C &c) { return returnRegister(c, &C::elevation, 0.0); }},
    {"pitch", [](C &c) { return returnRegister(c, &C::pitch, 0.0); }},
    {"setCurrentAsDefault", [](C &c) { return returnRegister(c, &C::setCurrentAsDefault); }},
    {"resetToDefault", [](C &c) { return returnRegister(c, &C::resetToDefault); }},
    {"resetToBounds", [](C &c) { return returnRegister(c, &C::resetToBounds, 0.9); }},
};

// Ties one of our interfaces to its implementation in the library. The implementation's vtable is
// the one to read, since that is the table an object handed out by the library points to.
struct Interface
{
    const char *name;        // our class
    const char *implClass;   // the library's implementation class
    const char *vtable;      // its vtable symbol
    // Builds the rows on request. The number of rows matters as much as their content, because it
    // fixes where the destructor's slots are expected.
    std::vector<SlotRow> (*declaredRows)();
};

// In a mangled name each part is preceded by its length: scene_impl has 10 characters and
// animation_impl 14. When a class name changes, the number has to change with it. The symbol also
// serves as the key into m_binarySlots.
const Interface interfaces[] = {
    {"scene", "scene_impl", "_ZTVN3f3d6detail10scene_implE", sceneSlots},
    {"animation", "animation_impl", "_ZTVN3f3d6detail14animation_implE", animationSlots},
    {"window", "window_impl", "_ZTVN3f3d6detail11window_implE", windowSlots},
    {"camera", "camera_impl", "_ZTVN3f3d6detail11camera_implE", cameraSlots},
};

// Asks the dynamic linker which file contains a known libf3d function, so the vtables are read
// from the very library this process runs with and not from another copy on the disk.
std::string loadedLibraryPath()
{
    Dl_info info{};
    // getLibInfo is a static member function, so this is an ordinary one-word function pointer and
    // not the two-word kind handled by declaredSlot.
    const auto anchor = &f3d::engine::getLibInfo;
    void *address = nullptr;
    // C++ has no guaranteed conversion from a function pointer to void *, so the bits are copied
    // instead.
    std::memcpy(&address, &anchor, sizeof address);
    // dladdr returns 0 when no loaded object contains the address. The empty string stands for
    // that failure, and initTestCase stops on it.
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

// A background-less image of the cube: four channels, whose PNG bytes Qt
// decodes with the background left out (alpha 0) and the cube in the middle
// opaque.
void checkModelWithoutBackground(const f3d::image &image, const QSize &size)
{
    // The casts give both sides the same type, which QCOMPARE requires. By default a failed check
    // returns from this helper only, with the test marked as failed, and the caller then goes on
    // to its next statement.
    QCOMPARE(int(image.getWidth()), size.width());
    QCOMPARE(int(image.getHeight()), size.height());
    QCOMPARE(image.getChannelCount(), 4u);
    // Encoding with the library and decoding with Qt exercises the image and the returned byte
    // vector together, and has an independent decoder judge the result.
    const std::vector<unsigned char> png = image.saveBuffer(f3d::image::SaveFormat::PNG);
    QImage decoded;
    QVERIFY(decoded.loadFromData(png.data(), int(png.size()), "PNG"));
    // Without an alpha channel every pixel would read as opaque, so this failure is reported on
    // its own before the two pixels are looked at.
    QVERIFY(decoded.hasAlphaChannel());
    // The corner lies outside the framed cube. The centre, for example pixel (160, 120) of a 320 x
    // 240 image, lies on it. Checking both rules out an empty image as well as one with a filled
    // background.
    QCOMPARE(qAlpha(decoded.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(decoded.pixel(size.width() / 2, size.height() / 2)), 255);
}

std::filesystem::path fsPath(const QString &path)
{
    // encodeName produces the bytes Qt itself uses for file names, so the library opens the same
    // file that Qt wrote, also when the path is not plain ASCII.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds each test from the
// slot of the same name ending in _data. The tests share only the files in m_dir and the slot
// names in m_binarySlots, both prepared by initTestCase; each test that needs an engine creates
// its own, so options and scenes do not leak from one to the next.
class TestLibF3D : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before the others, and a failure in it keeps the remaining
    // tests from running. They can therefore rely on the fixtures and on the vtables having been
    // read.
    void initTestCase();

    void virtualSlotsMatchTheLibrary_data();
    void virtualSlotsMatchTheLibrary();
    void cameraReturnsMatchTheLibrary_data();
    void cameraReturnsMatchTheLibrary();
    void layoutsArePinned_data();
    void layoutsArePinned();

    void libraryInformation();
    void readersAndTheirExtensions();
    void optionTypesAndValues();
    void optionErrorsAreTypedExceptions();
    void directionParser();
    void supportsJudgesFiles_data();
    void supportsJudgesFiles();
    void nodeHierarchy();
    void sceneInformation();
    void cameraIndexDomain_data();
    void cameraIndexDomain();
    void animationAccess();
    void cameraAndImageOnAnOffscreenContext();
    void headlessEGLWindowRendersAnImage();

private:
    // Deletes its folder and everything in it when the test object is destroyed, including files
    // that single tests add later.
    QTemporaryDir m_dir;
    QString m_stl, m_gltfCameras, m_animated;
    // Keyed by the vtable's mangled symbol. The position in the vector is the slot number and the
    // text is the demangled name of the function found there.
    std::map<std::string, std::vector<std::string>> m_binarySlots;
};

void TestLibF3D::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The file names matter beyond this function: supportsJudgesFiles and cameraIndexDomain find
    // these files by name in m_dir, and nodeHierarchy expects cameras.gltf as a label.
    m_stl = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    m_gltfCameras = fixtures::writeGltfWithCameras(m_dir.filePath("cameras.gltf"));
    m_animated = fixtures::writeAnimatedGltf(m_dir.filePath("animated.gltf"));
    // An empty path from a fixture writer means that the file could not be written, so the run
    // ends here and not in some later test with a misleading message.
    QVERIFY(!m_stl.isEmpty() && !m_gltfCameras.isEmpty() && !m_animated.isEmpty());

    f3d::log::setVerboseLevel(f3d::log::VerboseLevel::QUIET, true);
    // Comes before any query for readers, because readersAndTheirExtensions expects a reader from
    // the occt plugin besides the native ones.
    f3d::engine::autoloadPlugins();

    // The path must be known before any symbol can be read, and an empty one would only lead to a
    // less telling error further on.
    const std::string library = loadedLibraryPath();
    QVERIFY2(!library.empty(), "cannot tell which libf3d.so is loaded");
    std::vector<std::string> symbols;
    for (const Interface &i : interfaces)
        symbols.push_back(i.vtable);
    // All the vtables are read in one pass and kept, since the slot test runs once per declared
    // function and would otherwise parse the library every time.
    m_binarySlots = elfvtables::read(library, symbols);
}

// Produces one row per declared function, named for example "scene::clear()", so a shifted slot is
// reported under the function it affects.
void TestLibF3D::virtualSlotsMatchTheLibrary_data()
{
    // The columns must be declared in the order in which the values are streamed below and fetched
    // under the same names, since QFETCH looks them up at run time.
    QTest::addColumn<QString>("vtable");
    QTest::addColumn<QString>("implClass");
    QTest::addColumn<int>("declared");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("declaredCount");
    for (const Interface &i : interfaces) {
        // Built once per interface: the same vector supplies the rows and the count that each row
        // carries along.
        const std::vector<SlotRow> rows = i.declaredRows();
        for (const SlotRow &row : rows)
            QTest::addRow("%s::%s", i.name, row.binaryFunction)
                << i.vtable << i.implClass << row.declared << row.binaryFunction << int(rows.size());
    }
}

void TestLibF3D::virtualSlotsMatchTheLibrary()
{
    QFETCH(QString, vtable);
    QFETCH(QString, implClass);
    QFETCH(int, declared);
    QFETCH(QString, function);
    QFETCH(int, declaredCount);

    // at() throws if the symbol is not in the map, whereas operator[] would quietly add an empty
    // list.
    const std::vector<std::string> &binary = m_binarySlots.at(vtable.toStdString());
    const QString prefix = "f3d::detail::" + implClass + "::";
    // Both bounds are checked before the index is used. A slot of -1 converted to std::size_t
    // would become a huge number and read far outside the vector.
    QVERIFY2(declared >= 0, "not a virtual function");
    QVERIFY2(declared < int(binary.size()), "declared slot beyond the library's vtable");
    // If a function were missing from our declaration, or stood in the wrong place, the compiler
    // would call its neighbour at run time. Here that shows as two different names, for instance
    // clear() where getLightCount() const was found.
    QCOMPARE(QString::fromStdString(binary[std::size_t(declared)]), prefix + function);

    // The destructor follows the last declared function, in two slots.
    QVERIFY(int(binary.size()) >= declaredCount + 2);
    // The ABI gives a virtual destructor two entries, one that destroys and one that also frees,
    // and both demangle to the same name. With the 11 animation functions in slots 0 to 10 they
    // must be at 11 and 12. A function the library has and we lack would sit at 11 instead, even
    // though all declared rows still match.
    QCOMPARE(QString::fromStdString(binary[std::size_t(declaredCount)]), prefix + "~" + implClass + "()");
    QCOMPARE(QString::fromStdString(binary[std::size_t(declaredCount) + 1]), prefix + "~" + implClass + "()");
}

void TestLibF3D::cameraReturnsMatchTheLibrary_data()
{
    // The row travels as an index into cameraReturns, because a function pointer of a custom type
    // would first have to be registered as a Qt metatype.
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < std::size(cameraReturns); ++i)
        QTest::newRow(cameraReturns[i].function) << int(i);
}

void TestLibF3D::cameraReturnsMatchTheLibrary()
{
    // The binary records no return types. What it shows is this: a function
    // that returns the camera leaves the camera's address in the return
    // register, and one that returns nothing leaves something else there.
    // Each row calls the library's function in the declared slot and compares
    // that register with what our declaration promises.
    QFETCH(int, row);
    // A new engine for every row keeps one call from influencing the next. It has to stay alive
    // until the end, since the camera is only a reference to an object reached through it.
    f3d::engine engine = f3d::engine::createEGL();
    f3d::camera &camera = engine.getWindow().getCamera();
    // The row passes the camera's current values or neutral ones, such as a factor of 1 for zoom
    // and 0 degrees for roll, and calls through the vtable without the compiler's view of the
    // return type.
    const Returned returned = cameraReturns[row].call(camera);
    if (returned.declaredCamera)
        QCOMPARE(returned.value, static_cast<const void *>(&camera));
    else
        QVERIFY2(returned.value != &camera, "declared to return nothing, but the library returns the camera");
}

void TestLibF3D::layoutsArePinned_data()
{
    // Offsets of trailing fields matter most: a lost one can hide in padding.
    QTest::addColumn<int>("actual");
    // Sizes and offsets are written as plain numbers and hold for 64-bit Linux with libstdc++,
    // where a std::string takes 32 bytes, a std::vector 24 and a std::map 48.
    QTest::addColumn<int>("expected");
    // libInformation is not standard layout (std::map), so measure a real object.
    const f3d::engine::libInformation info;
    // Gives the distance in bytes from the start of the object to one of its fields. Only
    // addresses are used, so the fields may be empty.
    const auto at = [&info](const void *field) {
        return int(static_cast<const char *>(field) - reinterpret_cast<const char *>(&info));
    };
    // Eight bytes is the size of a single pointer. Both types are passed by value, so an
    // additional member on either side would make caller and library disagree about how much to
    // move.
    QTest::newRow("engine") << int(sizeof(f3d::engine)) << 8;
    QTest::newRow("image") << int(sizeof(f3d::image)) << 8;
    // Three doubles of 8 bytes each give 24, the same for the point, the vector, the direction and
    // the colour.
    QTest::newRow("point3_t") << int(sizeof(f3d::point3_t)) << 24;
    QTest::newRow("vector3_t") << int(sizeof(f3d::vector3_t)) << 24;
    QTest::newRow("direction_t") << int(sizeof(f3d::direction_t)) << 24;
    QTest::newRow("color_t") << int(sizeof(f3d::color_t)) << 24;
    // The largest alternative, std::string, takes 32 bytes. The variant's index follows and is
    // padded to 8, which makes 40.
    QTest::newRow("option_variant_t") << int(sizeof(f3d::option_variant_t)) << 40;
    QTest::newRow("DomainIndex") << int(sizeof(f3d::options::DomainIndex)) << 8;
    QTest::newRow("option_type") << int(sizeof(f3d::options::option_type)) << 1;
    // Three triples of 24 bytes and one double: 3 * 24 + 8 = 80. The offsets below confirm that
    // they come in this order, which the total alone would not show.
    QTest::newRow("camera_state_t") << int(sizeof(f3d::camera_state_t)) << 80;
    QTest::newRow("camera_state_t.focalPoint") << int(offsetof(f3d::camera_state_t, focalPoint)) << 24;
    QTest::newRow("camera_state_t.viewUp") << int(offsetof(f3d::camera_state_t, viewUp)) << 48;
    QTest::newRow("camera_state_t.viewAngle") << int(offsetof(f3d::camera_state_t, viewAngle)) << 72;
    // The label fills bytes 16 to 47 and the three flags take 48, 49 and 50. Alignment rounds 51
    // up to 56, so the size would stay 56 even with a flag missing, and the offset of each flag is
    // therefore pinned as well.
    QTest::newRow("node_state_t") << int(sizeof(f3d::node_state_t)) << 56;
    QTest::newRow("node_state_t.label") << int(offsetof(f3d::node_state_t, label)) << 16;
    QTest::newRow("node_state_t.visible") << int(offsetof(f3d::node_state_t, visible)) << 48;
    QTest::newRow("node_state_t.hasChildren") << int(offsetof(f3d::node_state_t, hasChildren)) << 49;
    QTest::newRow("node_state_t.collapsed") << int(offsetof(f3d::node_state_t, collapsed)) << 50;
    // The two 64-bit counts start at 8 and 16, which leaves the first 8 bytes for the two int
    // counts, files and actors.
    QTest::newRow("scene_info_t") << int(sizeof(f3d::scene_info_t)) << 24;
    QTest::newRow("scene_info_t.numberOfPoints") << int(offsetof(f3d::scene_info_t, numberOfPoints)) << 8;
    QTest::newRow("scene_info_t.numberOfCells") << int(offsetof(f3d::scene_info_t, numberOfCells)) << 16;
    // The last fields add up without a gap: the map at 160 takes 48 bytes, the string at 208 takes
    // 32, the vector at 240 takes 24, and the string at 264 takes 32, ending at 296.
    QTest::newRow("libInformation") << int(sizeof(info)) << 296;
    QTest::newRow("libInformation.Modules") << at(&info.Modules) << 160;
    QTest::newRow("libInformation.VTKVersion") << at(&info.VTKVersion) << 208;
    QTest::newRow("libInformation.Copyrights") << at(&info.Copyrights) << 240;
    QTest::newRow("libInformation.License") << at(&info.License) << 264;
    const f3d::engine::readerInformation reader;
    const auto inReader = [&reader](const void *field) {
        return int(static_cast<const char *>(field) - reinterpret_cast<const char *>(&reader));
    };
    // PluginName ends at 112 + 32 = 144, and SupportsStream is a flag at 146. Rounding 147 up to a
    // multiple of 8 gives 152, so a lost flag would not change the size; its offset does.
    QTest::newRow("readerInformation") << int(sizeof(reader)) << 152;
    QTest::newRow("readerInformation.Extensions") << inReader(&reader.Extensions) << 64;
    QTest::newRow("readerInformation.PluginName") << inReader(&reader.PluginName) << 112;
    QTest::newRow("readerInformation.SupportsStream") << inReader(&reader.SupportsStream) << 146;
}

void TestLibF3D::layoutsArePinned()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

void TestLibF3D::libraryInformation()
{
    // The record is returned by value, so the library writes all 296 bytes into memory that this
    // side has set aside according to our declaration.
    const f3d::engine::libInformation info = f3d::engine::getLibInfo();
    // The exact version is pinned because slots and layouts may differ in another release. After
    // moving to a new libf3d this line changes together with the tables above. The full version
    // may carry a suffix, so only its beginning is compared.
    QCOMPARE(QString::fromStdString(info.Version), QString("4.0.0"));
    QVERIFY(QString::fromStdString(info.VersionFull).startsWith("4.0.0"));
    QVERIFY(QString::fromStdString(info.VTKVersion).startsWith("9."));
    QVERIFY(!info.Modules.empty());
    QVERIFY(!info.Copyrights.empty());
    QVERIFY(!info.License.empty());
}

void TestLibF3D::readersAndTheirExtensions()
{
    // Returned by value: a wrong layout of the record would show as garbage
    // names or a crash here (and under AddressSanitizer, as a report).
    const std::vector<f3d::engine::readerInformation> readers = f3d::engine::getReadersInfo();
    QVERIFY(readers.size() > 10);
    // The plugin and the extension must belong to the same reader. Finding them in two different
    // records does not count.
    const auto reads = [&readers](const std::string &extension, const std::string &plugin) {
        for (const f3d::engine::readerInformation &reader : readers)
            if (reader.PluginName == plugin
                && std::find(reader.Extensions.begin(), reader.Extensions.end(), extension) != reader.Extensions.end())
                return true;
        return false;
    };
    QVERIFY(reads("stl", "native"));
    QVERIFY(reads("step", "occt"));
    // A negative case, so that a search that matched everything would be noticed.
    QVERIFY(!reads("usdz", "native"));
    for (const f3d::engine::readerInformation &reader : readers) {
        QVERIFY(!reader.Name.empty());
        QVERIFY(!reader.Extensions.empty());
    }
}

void TestLibF3D::optionTypesAndValues()
{
    // Options need neither a window nor a graphics context, so this test also runs on a machine
    // without OpenGL.
    f3d::engine engine = f3d::engine::createNone();
    f3d::options &options = engine.getOptions();
    using T = f3d::options::option_type;

    // The enumerators are compared as integers, which makes QCOMPARE print both numbers on a
    // failure.
    QCOMPARE(int(options.getType("render.grid.enable")), int(T::BOOL));
    QCOMPARE(int(options.getType("scene.camera.index")), int(T::INT));
    QCOMPARE(int(options.getType("render.background.blur_coc")), int(T::DOUBLE));
    QCOMPARE(int(options.getType("ui.scale")), int(T::RATIO));
    QCOMPARE(int(options.getType("render.background.skybox")), int(T::STRING));
    QCOMPARE(int(options.getType("render.background.color")), int(T::COLOR));
    QCOMPARE(int(options.getType("scene.up_direction")), int(T::DIRECTION));
    QCOMPARE(int(options.getType("scene.animation.indices")), int(T::INT_VECTOR));

    // std::get throws if the variant holds another alternative, so each line checks the type as
    // well as the default. A ratio is read as a double, and a direction or colour as a vector of
    // doubles.
    QCOMPARE(std::get<std::string>(options.get("render.background.skybox")), std::string("disabled"));
    QCOMPARE(std::get<double>(options.get("render.background.blur_coc")), 20.0);
    QCOMPARE(std::get<std::vector<double>>(options.get("scene.up_direction")), (std::vector<double>{0, 1, 0}));
    QCOMPARE(std::get<std::vector<int>>(options.get("scene.animation.indices")), std::vector<int>{0});
    // An optional option starts without any value, which is not the same as a value of zero.
    // Reading it in this state throws, as optionErrorsAreTypedExceptions shows.
    QVERIFY(!options.hasValue("scene.camera.index"));
    QVERIFY(options.isOptional("scene.camera.index"));

    // set returns the options object, which makes the chain possible. The literals matter, as
    // true, 1.5 and 1 each select a different alternative of the variant.
    options.set("render.grid.enable", true).set("ui.scale", 1.5).set("scene.camera.index", 1);
    QCOMPARE(std::get<bool>(options.get("render.grid.enable")), true);
    QCOMPARE(std::get<double>(options.get("ui.scale")), 1.5);
    QCOMPARE(std::get<int>(options.get("scene.camera.index")), 1);
    options.removeValue("scene.camera.index");
    QVERIFY(!options.hasValue("scene.camera.index"));

    // The text "+Z" is turned into the vector 0, 0, 1, replacing the default 0, 1, 0 checked
    // above.
    options.setAsString("scene.up_direction", "+Z").setAsString("render.background.skybox", "blurred");
    QCOMPARE(std::get<std::vector<double>>(options.get("scene.up_direction")), (std::vector<double>{0, 0, 1}));
    QCOMPARE(options.getAsString("render.background.skybox"), std::string("blurred"));
    // Starts from "blurred", set just above, and is expected to arrive at "disabled". The result
    // depends on that earlier line, so the two have to stay in order.
    options.cycle("render.background.skybox");
    QCOMPARE(options.getAsString("render.background.skybox"), std::string("disabled"));
    // The grid was switched on above, so toggling it has to give false.
    options.toggle("render.grid.enable");
    QCOMPARE(std::get<bool>(options.get("render.grid.enable")), false);
    options.reset("render.background.blur_coc");
    QCOMPARE(std::get<double>(options.get("render.background.blur_coc")), 20.0);

    const std::vector<std::string> names = f3d::options::getAllNames();
    QVERIFY(std::find(names.begin(), names.end(), "model.color.opacity") != names.end());
}

void TestLibF3D::optionErrorsAreTypedExceptions()
{
    f3d::engine engine = f3d::engine::createNone();
    f3d::options &options = engine.getOptions();

    // Stays empty if nothing is thrown, so the comparison below also fails when the bad value is
    // accepted.
    QString message;
    try {
        options.setAsString("ui.scale", "abc");
    } catch (const f3d::options::parsing_exception &e) {
        message = e.what();
    }
    QCOMPARE(message, QString("Cannot parse abc into a ratio_t"));

    // Catching by the exact type works only if the exception's type information agrees between the
    // library and this program. The cast to void discards a result that is of no interest here.
    QVERIFY_THROWS_EXCEPTION(f3d::options::inexistent_exception, (void)options.getType("no.such.option"));
    QVERIFY_THROWS_EXCEPTION(f3d::options::inexistent_exception, options.setAsString("no.such.option", "1"));
    // Relies on the new engine: the option exists but has no value yet, which is reported
    // differently from an unknown name.
    QVERIFY_THROWS_EXCEPTION(f3d::options::no_value_exception, (void)options.get("scene.camera.index"));
    // Every library exception is also a standard one.
    QVERIFY_THROWS_EXCEPTION(std::exception, options.setAsString("render.grid.enable", "maybe"));
}

void TestLibF3D::directionParser()
{
    // Read through x(), y() and z() here and through the index operator below, so both ways of
    // access are covered.
    const f3d::direction_t up = f3d::options::parse<f3d::direction_t>("-Z");
    QCOMPARE(up.x(), 0.0);
    QCOMPARE(up.y(), 0.0);
    QCOMPARE(up.z(), -1.0);
    // A list of three numbers is taken over as it stands. The vector 0.5, 1, 0 has a length of
    // about 1.118 and is not scaled to 1.
    const f3d::direction_t free = f3d::options::parse<f3d::direction_t>("0.5,1,0");
    QCOMPARE(free[0], 0.5);
    QCOMPARE(free[1], 1.0);
    QVERIFY_THROWS_EXCEPTION(f3d::options::parsing_exception, (void)f3d::options::parse<f3d::direction_t>("sideways"));
}

void TestLibF3D::supportsJudgesFiles_data()
{
    // An empty content means that the file already exists from initTestCase; any other content is
    // written by the test itself.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    using A = f3d::file_availability;
    QTest::newRow("good stl") << "cube.stl" << QByteArray() << int(A::SUPPORTED);
    QTest::newRow("good gltf") << "cameras.gltf" << QByteArray() << int(A::SUPPORTED);
    // The suffix is a known one but the bytes are no valid model, so the answer has to come from
    // looking into the file. The unknown suffix further down gets a different answer, and the two
    // must not be confused.
    QTest::newRow("garbage stl") << "garbage.stl" << QByteArray(3000, '\x9c') << int(A::UNSUPPORTED_CONTENT);
    QTest::newRow("garbage gltf") << "garbage.gltf" << QByteArray("{ not json") << int(A::UNSUPPORTED_CONTENT);
    QTest::newRow("unknown suffix") << "notes.xyz123" << QByteArray("solid x") << int(A::UNSUPPORTED_EXTENSION);
}

void TestLibF3D::supportsJudgesFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    const QString path = m_dir.filePath(name);
    // Skipping the write for empty content keeps the good fixtures from being overwritten, which
    // later tests still need.
    if (!content.isEmpty())
        QVERIFY(!fixtures::writeBytes(path, content).isEmpty());

    f3d::engine engine = f3d::engine::createNone();
    // supports only judges the file; nothing is added to the scene.
    const auto answer = engine.getScene().supports(fsPath(path));
    QCOMPARE(int(answer), expected);
}

void TestLibF3D::nodeHierarchy()
{
    f3d::engine engine = f3d::engine::createNone();
    f3d::scene &scene = engine.getScene();
    scene.add(fsPath(m_gltfCameras));
    // Each record contains a string and the vector owns them all, so a wrong record size would
    // already go wrong when the second element is read.
    const std::vector<f3d::node_state_t> nodes = scene.getSceneHierarchy();
    QVERIFY(nodes.size() >= 4);

    QStringList labels;
    for (const f3d::node_state_t &node : nodes)
        labels << QString::fromStdString(node.label);
    // The first node stands for the loaded file and is labelled with its name, without the folder.
    QCOMPARE(labels.first(), QString("cameras.gltf"));
    for (const char *part : {"Assembly", "PartA", "Group", "PartB"})
        QVERIFY2(labels.contains(part), qPrintable(labels.join(", ")));

    // Parents come before their children, and levels follow the tree.
    QHash<int, int> levelOf;
    // Each node is entered into levelOf only after its own check. A child listed before its parent
    // would therefore not find it and fail. A root at level 0, for example, requires level 1 for
    // its children.
    for (const f3d::node_state_t &node : nodes) {
        QVERIFY(node.visible);
        // A negative parentId marks a node without a parent, so there is nothing to compare it
        // with.
        if (node.parentId >= 0) {
            QVERIFY(levelOf.contains(node.parentId));
            QCOMPARE(node.level, levelOf[node.parentId] + 1);
        }
        levelOf[node.id] = node.level;
    }
    // The iterator can be dereferenced because the label check above has already made sure that a
    // node called "Group" exists.
    const auto group = std::find_if(nodes.begin(), nodes.end(), [](const auto &n) { return n.label == "Group"; });
    QVERIFY(group->hasChildren);

    const auto partA = std::find_if(nodes.begin(), nodes.end(), [](const auto &n) { return n.label == "PartA"; });
    scene.setNodeVisibility(partA->id, false);
    // The earlier list is a copy and keeps its old flags, so the hierarchy is fetched again to see
    // the change. The node is looked up by its label once more, as positions are not assumed to be
    // the same.
    const std::vector<f3d::node_state_t> after = scene.getSceneHierarchy();
    const auto hidden = std::find_if(after.begin(), after.end(), [](const auto &n) { return n.label == "PartA"; });
    QVERIFY(!hidden->visible);
}

void TestLibF3D::sceneInformation()
{
    // Returned by value: each count is checked, so a field read from the
    // wrong place shows.
    f3d::engine engine = f3d::engine::createNone();
    f3d::scene &scene = engine.getScene();
    // An empty scene equals a default-constructed record, which is the starting point for the
    // counts below.
    QVERIFY(scene.getSceneInfo() == f3d::scene_info_t{});
    const QString points = fixtures::writePlyPointCloud(m_dir.filePath("points.ply"), 300);
    QVERIFY(!points.isEmpty());
    scene.add(fsPath(points));
    f3d::scene_info_t info = scene.getSceneInfo();
    QCOMPARE(info.numberOfFiles, 1);
    QCOMPARE(info.numberOfActors, 1);
    QCOMPARE(info.numberOfPoints, std::int64_t(300));
    QCOMPARE(info.numberOfCells, std::int64_t(1)); // the library joins the points in one poly-vertex
    // add extends the scene and does not replace it, so the expected numbers are sums over both
    // files.
    scene.add(fsPath(m_stl));
    info = scene.getSceneInfo();
    QCOMPARE(info.numberOfFiles, 2);
    QCOMPARE(info.numberOfActors, 2);
    // The cube has 12 triangles with 3 corners each, 36 points in all, although a cube has only 8
    // distinct corners. Together with the cloud this makes 336 points, and 13 cells.
    QCOMPARE(info.numberOfPoints, std::int64_t(300 + 36)); // each triangle keeps its own three corners
    QCOMPARE(info.numberOfCells, std::int64_t(1 + 12));
    // Clearing has to bring every count back, not just the number of files.
    scene.clear();
    QVERIFY(scene.getSceneInfo() == f3d::scene_info_t{});
}

void TestLibF3D::cameraIndexDomain_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cameras");
    // The second row covers a file without cameras, where the domain must still report a maximum,
    // namely 0.
    QTest::newRow("two cameras") << "cameras.gltf" << 2;
    QTest::newRow("no camera") << "cube.stl" << 0;
}

void TestLibF3D::cameraIndexDomain()
{
    QFETCH(QString, file);
    QFETCH(int, cameras);
    f3d::engine engine = f3d::engine::createNone();
    // The domain depends on what is loaded, so the file is added before it is asked for.
    engine.getScene().add(fsPath(m_dir.filePath(file)));
    const f3d::options::DomainIndex domain = engine.getOptions().getIndexDomain("scene.camera.index");
    // Must come before the value is read, since dereferencing an empty optional is undefined.
    QVERIFY(domain.max.has_value());
    // The maximum equals the number of cameras and not that number minus one: two cameras give 2.
    QCOMPARE(int(*domain.max), cameras);
}

void TestLibF3D::animationAccess()
{
    f3d::engine engine = f3d::engine::createNone();
    // Set before the file is added, so that the choice of animations is already in force while it
    // loads.
    engine.getOptions().setAsString("scene.animation.indices", "-1");
    f3d::scene &scene = engine.getScene();
    scene.add(fsPath(m_animated));
    f3d::animation &animation = scene.getAnimation();

    QCOMPARE(animation.count(), 2u);
    const std::vector<std::string> names = animation.getNames();
    QCOMPARE(names, (std::vector<std::string>{"Move", "Spin"}));
    // Indexes count from zero, so 1 is the second name. The argument is an optional int passed by
    // value, which puts that type's layout to the test too.
    QCOMPARE(animation.getName(1), std::string("Spin"));
    const std::pair<double, double> range = animation.getTimeRange();
    QCOMPARE(range.first, 0.0);
    QCOMPARE(range.second, 2.0);
    // The key frames may come unsorted and repeated when animations share a time. std::unique only
    // drops equal neighbours, so sorting comes first: 0, 2, 0, 1 becomes 0, 0, 1, 2 and then 0, 1,
    // 2.
    std::vector<double> keys = animation.getKeyFrames();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QCOMPARE(keys, (std::vector<double>{0, 1, 2}));
    // Jumping to a time shows that moment without starting playback.
    animation.loadTime(1.0);
    QVERIFY(!animation.isPlaying());
}

void TestLibF3D::cameraAndImageOnAnOffscreenContext()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    QVERIFY(context.create());
    // A context can only be made current on a surface that has been created, and the framebuffer
    // object below needs a current context for its construction.
    QVERIFY(context.makeCurrent(&surface));
    // Takes the place of a widget's framebuffer. It needs a depth attachment for solid geometry,
    // and its size must match the window size set below.
    QOpenGLFramebufferObject framebuffer(320, 240, QOpenGLFramebufferObject::CombinedDepthStencil);
    QVERIFY(framebuffer.bind());

    {
        // The inner block ends the engine's life while the context is still current, so that it
        // can release its OpenGL objects. The function loader holds a reference to context, which
        // is declared outside and lives longer.
        f3d::engine engine = f3d::engine::createExternal(
            [&context](const char *name) { return context.getProcAddress(name); });
        f3d::window &window = engine.getWindow();
        window.setSize(320, 240);
        QCOMPARE(window.getWidth(), 320);
        engine.getScene().add(fsPath(m_stl));

        f3d::camera &camera = window.getCamera();
        // A default state is sent to the library and read back, which checks the defaults in our
        // header and the passing of the struct in both directions.
        camera.setState(f3d::camera_state_t{});
        const f3d::camera_state_t initial = camera.getState();
        QCOMPARE(initial.position, (f3d::point3_t{0, 0, 1}));
        QCOMPARE(initial.focalPoint, (f3d::point3_t{0, 0, 0}));
        QCOMPARE(initial.viewUp, (f3d::vector3_t{0, 1, 0}));
        QCOMPARE(initial.viewAngle, 30.0);
        camera.resetToBounds(0.7);
        const f3d::camera_state_t framed = camera.getState();
        const f3d::point3_t position = camera.getPosition();
        // The single getter and the field of the whole state have to agree, so neither may read
        // from a wrong offset.
        QCOMPARE(position, framed.position);
        // The second call goes through the reference returned by the first. If the library did not
        // really return the camera, elevation would be called on a stray address.
        camera.azimuth(90).elevation(10);
        QVERIFY(camera.getPosition() != framed.position);
        camera.setState(framed);
        const f3d::camera_state_t restored = camera.getState();
        // Compared number by number because QCOMPARE allows a small relative difference between
        // doubles, while comparing whole points leaves no such room for rounding.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(restored.position[i], framed.position[i]);
            QCOMPARE(restored.focalPoint[i], framed.focalPoint[i]);
            QCOMPARE(restored.viewUp[i], framed.viewUp[i]);
        }
        QCOMPARE(camera.getViewUp(), framed.viewUp);

        QVERIFY(window.render());
        // The argument true asks for an image without background, which is what the alpha checks
        // in the helper depend on.
        checkModelWithoutBackground(window.renderToImage(true), QSize(320, 240));
    }
    // Comes after the block, when the engine is gone and nothing needs the context any more.
    context.doneCurrent();
}

void TestLibF3D::headlessEGLWindowRendersAnImage()
{
    // The thumbnailer's engine: an offscreen window of its own through EGL,
    // with no display server and no context of the caller's.
    f3d::engine engine = f3d::engine::createEGL();
    f3d::window &window = engine.getWindow();
    QVERIFY(window.isOffscreen());
    // Size and camera are set before the image is made. The numbers must agree with the QSize
    // given to the check below, which looks at pixel (100, 75) for the cube.
    window.setSize(200, 150);
    engine.getScene().add(fsPath(m_stl));
    window.getCamera().resetToBounds(0.7);
    checkModelWithoutBackground(window.renderToImage(true), QSize(200, 150));
}

// Supplies main with the application object that QOffscreenSurface and QOpenGLContext need. The
// moc output is included at the end because the class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_MAIN(TestLibF3D)
#include "tst_libf3d.moc"
