// F3DWidget: plugin arguments in command-line form, and access to any
// library option by its dotted name.

#include "f3dwidget.h"

#include "f3dlib.h"
#include "librarycall.h"
#include "viewmode.h"

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/types.h>
#include <f3d/window.h>

#include <QDebug>

#include <optional>
#include <type_traits>
#include <variant>

namespace {

// The library's parsed direction as one of the six up-direction texts, or empty.
QString upDirectionFromText(const QString &text)
{
    const f3d::direction_t direction = f3d::options::parse<f3d::direction_t>(text.toStdString());
    return viewmode::directionToString(direction[0], direction[1], direction[2]);
}

const char *const upKey = "scene.up_direction";
const char *const cameraKey = "scene.camera.index";

// The up direction and the scene camera that arguments name, and why the other
// options they set need the scene added again (null: they do not).
struct SceneArguments
{
    QString up; // empty: none named
    std::optional<int> camera;
    const char *reAdd = nullptr;
};

// Takes an up direction or camera index argument into `scene`; false when its
// value is not one. The library's direction parser may throw.
bool takeSceneArgument(const QString &key, const QString &value, SceneArguments &scene)
{
    if (key == QLatin1String(upKey)) {
        const QString direction = upDirectionFromText(value);
        if (direction.isEmpty())
            return false;
        scene.up = direction;
        return true;
    }
    bool ok = false;
    const int index = value.toInt(&ok, 10);
    if (!ok || index < 0)
        return false;
    scene.camera = index;
    return true;
}

// Sets a library option from an argument's text, a boolean in any form that
// normalizeBoolText reads, and answers the text set. Throws as the library does.
QString setFromArgument(f3d::options &options, const QString &key, const QString &value)
{
    const std::string name = key.toStdString();
    const QString text = f3dlib::isBoolType(options.getType(name)) ? normalizeBoolText(value) : value;
    options.setAsString(name, text.toStdString());
    return text;
}

} // namespace

F3DWidget::ArgPairs F3DWidget::parseArgPairs(const QStringList &args)
{
    ArgPairs pairs;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--")))
            continue;
        QString key;
        QString value;
        const int equals = a.indexOf(QLatin1Char('='));
        const int space = a.indexOf(QLatin1Char(' '));
        if (equals >= 0) {
            key = a.mid(2, equals - 2);
            value = a.mid(equals + 1);
        } else if (space >= 0) {
            key = a.mid(2, space - 2);
            value = a.mid(space + 1).trimmed();
        } else if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"))) {
            key = a.mid(2);
            value = args[++i];
        }
        if (!key.isEmpty() && !value.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

QString F3DWidget::parseUpDirectionFromArgs(const QStringList &args)
{
    QString result;
    for (const auto &[key, value] : parseArgPairs(args)) {
        if (key != QLatin1String("scene.up_direction"))
            continue;
        QString direction;
        librarycall::attempt([&] { direction = upDirectionFromText(value); });
        if (direction.isEmpty())
            qDebug() << "[SolidPane]" << "Error parsing up direction arg" << value;
        else
            result = direction;
    }
    return result;
}

QSet<QString> F3DWidget::applyOptions(const QStringList &args)
{
    QSet<QString> applied;
    if (!m_engine)
        return applied;

    SceneArguments scene;
    for (const auto &[key, value] : parseArgPairs(args)) {
        const auto refuse = [&key = key, &value = value] {
            qDebug() << "[SolidPane]" << "Error applying option" << key << value;
        };
        const auto accept = [&key = key](const QString &shown) {
            qDebug() << "[SolidPane]" << "applyOptions:" << key << "=" << shown;
        };
        librarycall::attempt(
            [&] {
                if (key == QLatin1String(upKey) || key == QLatin1String(cameraKey))
                    return takeSceneArgument(key, value, scene) ? accept(value) : refuse();
                f3d::options &options = m_engine->getOptions();
                const QVariant before = getOption(key);
                const QString text = setFromArgument(options, key, value);
                if (const char *what = reAddFor(key, before, getOption(key)))
                    scene.reAdd = what;
                if (key == QLatin1String("scene.force_reader")) {
                    m_forceReader.reset();
                    if (options.hasValue("scene.force_reader"))
                        m_forceReader = std::get<std::string>(options.get("scene.force_reader"));
                }
                applied.insert(key);
                accept(text);
            },
            [&](const char *) { refuse(); });
    }
    applySceneArguments(scene.up, scene.camera, scene.reAdd, applied);
    requestRender();
    return applied;
}

void F3DWidget::applySceneArguments(const QString &up, std::optional<int> camera, const char *reAdd,
                                    QSet<QString> &applied)
{
    // Only what changes the scene is set; what it has already counts as applied.
    bool upChanges = false;
    if (!up.isEmpty()) {
        if (up == upDirection())
            applied.insert(upKey);
        else
            upChanges = true;
    }
    bool cameraChanges = false;
    if (camera) {
        if (*camera == m_cameraIndex)
            applied.insert(cameraKey);
        else if (*camera < getCameraCount())
            cameraChanges = true;
        else
            qDebug() << "[SolidPane]" << "Camera index out of range:" << *camera;
    }

    if (upChanges && cameraChanges) {
        if (reloadCameraAndUpDirection(camera, up, "applying options")) {
            applied.insert(upKey);
            applied.insert(cameraKey);
        } else {
            emit sigError(QStringLiteral("Failed to apply scene options"));
        }
    } else if (upChanges) {
        if (setUpDirection(up))
            applied.insert(upKey);
    } else if (cameraChanges) {
        if (setCameraIndex(*camera))
            applied.insert(cameraKey);
    } else if (reAdd) {
        reAddKeepingCamera(reAdd);
    }
}

QVariant F3DWidget::getOption(const QString &name) const
{
    if (!m_engine)
        return QVariant();
    QVariant result;
    librarycall::attempt(
        [&] {
            const f3d::options &options = m_engine->getOptions();
            const std::string key = name.toStdString();
            if (!options.hasValue(key))
                return;
            std::visit(
                [&result](const auto &value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::string>)
                        result = QString::fromStdString(value);
                    else
                        result = QVariant::fromValue(value);
                },
                options.get(key));
        },
        [&](const char *) {
            qDebug() << "[SolidPane]" << "Error getting option" << name;
            result = QVariant();
        });
    return result;
}

void F3DWidget::setOption(const QString &name, const QString &value)
{
    // The background is known before the engine exists: the view shows it from
    // its first frame, and the engine is made with it.
    if (name == QLatin1String("render.background.color"))
        recordBackground(value);
    if (!m_engine)
        return;
    const QVariant before = getOption(name);
    const bool set = librarycall::attempt(
        [&] { m_engine->getOptions().setAsString(name.toStdString(), value.toStdString()); },
        [&](const char *) { qDebug() << "[SolidPane]" << "Error setting option" << name << value; });
    if (!set)
        return;
    if (const char *what = reAddFor(name, before, getOption(name)))
        reAddKeepingCamera(what);
    requestRender();
}

const char *F3DWidget::reAddFor(const QString &name, const QVariant &before, const QVariant &after)
{
    // Changes the library does not show on a model already added: its
    // checkerboard stays on a textured model when switched off, and normal
    // glyphs switched on do not appear while the grid is shown.
    static const struct
    {
        const char *option;
        bool reAddWhenOn;
        bool reAddWhenOff;
        const char *what;
    } changes[] = {
        {"model.checkerboard.enable", false, true, "switching the checkerboard off"},
        {"model.normal_glyphs.enable", true, true, "switching normal glyphs"},
    };
    if (before.toBool() == after.toBool())
        return nullptr;
    for (const auto &change : changes)
        if (name == QLatin1String(change.option) && (after.toBool() ? change.reAddWhenOn : change.reAddWhenOff))
            return change.what;
    return nullptr;
}

void F3DWidget::reAddKeepingCamera(const char *what)
{
    std::optional<f3d::camera_state_t> view;
    librarycall::attempt([&] { view = m_engine->getWindow().getCamera().getState(); });
    if (reloadScene([] {}, [] {}, what) && view)
        librarycall::attempt([&] { m_engine->getWindow().getCamera().setState(*view); });
}
