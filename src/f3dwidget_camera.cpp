// F3DWidget: the default camera, the view presets with their animated moves,
// the world's up direction and the scene's own cameras. Up direction and scene
// camera are options that act when a scene is added, so changing them re-adds
// the scene.

#include "f3dwidget.h"

#include "cameramath.h"
#include "defaultcamera.h"
#include "librarycall.h"
#include "viewmode.h"

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/window.h>

#include <QDebug>
#include <QEasingCurve>
#include <QVariantAnimation>

#include <cmath>
#include <variant>

namespace {

constexpr int cameraMoveMs = 500;
const char *const startProperty = "camera_pos_start";
const char *const endProperty = "camera_pos_end";

QVector3D toQt(const f3d::point3_t &p)
{
    return QVector3D(float(p[0]), float(p[1]), float(p[2]));
}

f3d::point3_t toPoint(const QVector3D &v)
{
    return f3d::point3_t{ v.x(), v.y(), v.z() };
}

f3d::vector3_t toVector(const QVector3D &v)
{
    return f3d::vector3_t{ v.x(), v.y(), v.z() };
}

} // namespace

QVector3D F3DWidget::cameraDirection(CameraPos pos) const
{
    return cameramath::presetDirection(viewmode::axisBasisFor(upDirection()), pos);
}

QVector3D F3DWidget::cameraUpVector(CameraPos pos) const
{
    return cameramath::presetViewUp(viewmode::axisBasisFor(upDirection()), pos);
}

void F3DWidget::setupDefaultCamera()
{
    defaultcamera::apply(m_engine->getWindow().getCamera(), upDirection());
}

void F3DWidget::moveCamera(CameraPos pos)
{
    if (!m_engine)
        return;
    if (pos == Default) {
        stopCameraAnimation();
        librarycall::attempt([this] { m_engine->getWindow().getCamera().resetToDefault(); });
        requestRender();
        return;
    }
    librarycall::attempt([&] {
        const f3d::camera &camera = m_engine->getWindow().getCamera();
        const f3d::point3_t focal = camera.getFocalPoint();
        const f3d::point3_t position = camera.getPosition();
        const double distance = std::hypot(focal[0] - position[0], focal[1] - position[1], focal[2] - position[2]);
        const QVector3D focalPoint = toQt(focal);
        moveCameraTo(cameramath::endPosition(focalPoint, distance, cameraDirection(pos)), focalPoint,
                     cameraUpVector(pos));
    });
}

void F3DWidget::moveCameraTo(const QVector3D &position, const QVector3D &focalPoint, const QVector3D &viewUp)
{
    if (!m_engine)
        return;
    stopCameraAnimation();
    QVector3D start;
    if (!librarycall::attempt([&] { start = toQt(m_engine->getWindow().getCamera().getPosition()); }))
        return;

    auto *animation = new QVariantAnimation(this);
    animation->setProperty(startProperty, start);
    animation->setProperty(endProperty, position);
    animation->setDuration(cameraMoveMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, animation, focalPoint, viewUp](const QVariant &value) {
                if (!m_engine)
                    return;
                const QVector3D from = animation->property(startProperty).value<QVector3D>();
                const QVector3D to = animation->property(endProperty).value<QVector3D>();
                librarycall::attempt([&] {
                    m_engine->getWindow()
                        .getCamera()
                        .setPosition(toPoint(cameramath::interpolate(from, to, value.toDouble())))
                        .setFocalPoint(toPoint(focalPoint))
                        .setViewUp(toVector(viewUp));
                });
                requestRender();
            });
    connect(animation, &QVariantAnimation::finished, animation, &QObject::deleteLater);
    animation->start(QAbstractAnimation::KeepWhenStopped);
}

void F3DWidget::stopCameraAnimation()
{
    for (QVariantAnimation *animation : findChildren<QVariantAnimation *>()) {
        animation->stop();
        animation->deleteLater();
    }
}

QString F3DWidget::upDirection() const
{
    QString direction;
    if (m_engine) {
        librarycall::attempt([&] {
            const auto components = std::get<std::vector<double>>(m_engine->getOptions().get("scene.up_direction"));
            if (components.size() == 3)
                direction = viewmode::directionToString(components[0], components[1], components[2]);
        });
    }
    return direction.isEmpty() ? m_upDirection : direction;
}

void F3DWidget::setInitialUpDirection(const QString &direction)
{
    m_upDirection = viewmode::sanitize(viewmode::upDirections, direction);
}

bool F3DWidget::setUpDirection(const QString &direction)
{
    const QString up = viewmode::sanitize(viewmode::upDirections, direction);
    if (!m_engine || m_loadPending || up == upDirection())
        return false;
    const bool changed = reloadCameraAndUpDirection(std::nullopt, up, "changing up direction");
    if (!changed)
        emit sigError(QStringLiteral("Failed to change up axis"));
    return changed;
}

bool F3DWidget::resetCameraAndUpDirection(const QString &direction)
{
    const QString up = viewmode::sanitize(viewmode::upDirections, direction);
    const int previousIndex = m_cameraIndex;
    const bool upChanges = up != upDirection();
    if (!m_engine || m_loadPending)
        return false;
    if (previousIndex == -1 && !upChanges)
        return false;
    const bool reset = reloadCameraAndUpDirection(previousIndex != -1 ? std::optional<int>(-1) : std::nullopt,
                                                  upChanges ? std::optional<QString>(up) : std::nullopt,
                                                  "resetting camera and up direction");
    if (!reset)
        emit sigError(QStringLiteral("Failed to reset view"));
    return reset;
}

void F3DWidget::applyCameraIndex(int index)
{
    m_cameraIndex = index;
    f3d::options &options = m_engine->getOptions();
    if (index < 0)
        options.removeValue("scene.camera.index");
    else
        options.set("scene.camera.index", index);
}

bool F3DWidget::reloadCameraAndUpDirection(std::optional<int> index, std::optional<QString> up, const char *reason)
{
    if (!m_engine || m_loadPending || (!index && !up))
        return false;
    const int previousIndex = m_cameraIndex;
    const QString previousUp = upDirection();
    const auto setUp = [this](const QString &text) {
        m_engine->getOptions().setAsString("scene.up_direction", text.toStdString());
    };

    const Step apply = [&] {
        if (index)
            applyCameraIndex(*index);
        if (up)
            setUp(*up);
    };
    const Step restore = [&] {
        if (index && !librarycall::attempt([&] { applyCameraIndex(previousIndex); }))
            m_cameraIndex = previousIndex;
        if (up)
            librarycall::attempt([&] { setUp(previousUp); });
    };
    return reloadScene(apply, restore, reason);
}

int F3DWidget::getCameraCount() const
{
    if (!m_engine)
        return 0;
    int count = 0;
    librarycall::attempt([&] {
        const auto domain = m_engine->getOptions().getIndexDomain("scene.camera.index");
        count = domain.max ? int(*domain.max) : 0;
    });
    return count;
}

int F3DWidget::getCameraIndex() const
{
    return m_cameraIndex;
}

bool F3DWidget::setCameraIndex(int index)
{
    if (!m_engine || m_loadPending || index == m_cameraIndex || index < -1)
        return false;
    if (index >= getCameraCount() && index >= 0) {
        qDebug() << "[SolidPane]" << "Camera index out of range:" << index;
        return false;
    }
    const bool switched = reloadCameraAndUpDirection(index, std::nullopt, "changing camera preset");
    if (!switched)
        emit sigError(QStringLiteral("Failed to switch camera preset"));
    return switched;
}
