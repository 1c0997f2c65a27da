// F3DWidget: mouse and wheel move the camera; key presses become actions.

#include "f3dwidget.h"

#include "f3dlib.h"
#include "interactionmath.h"
#include "librarycall.h"

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/window.h>

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// Actions that only toggle or cycle one option.
struct OptionAction
{
    shortcut::Action action;
    enum { Toggle, Cycle } kind;
    const char *option;
    bool signalsChange; // the sidebar shows the option
};

const OptionAction optionActions[] = {
    {shortcut::ToggleOrthographic, OptionAction::Toggle, "scene.camera.orthographic", true},
    {shortcut::ToggleAxis, OptionAction::Toggle, "ui.axis", true},
    {shortcut::ToggleGrid, OptionAction::Toggle, "render.grid.enable", true},
    {shortcut::ToggleEdges, OptionAction::Toggle, "render.show_edges", true},
    {shortcut::CyclePointSprites, OptionAction::Cycle, "model.point_sprites.type", true},
    {shortcut::ToggleScalarBar, OptionAction::Toggle, "ui.scalar_bar", true},
    {shortcut::ToggleMetadata, OptionAction::Toggle, "ui.metadata", true},
    {shortcut::ToggleFps, OptionAction::Toggle, "ui.fps", true},
    {shortcut::CycleAntialiasing, OptionAction::Cycle, "render.effect.antialiasing.mode", true},
    {shortcut::ToggleArmature, OptionAction::Toggle, "render.armature.enable", false},
    {shortcut::ToggleAmbientOcclusion, OptionAction::Toggle, "render.effect.ambient_occlusion", true},
    {shortcut::ToggleToneMapping, OptionAction::Toggle, "render.effect.tone_mapping", true},
    {shortcut::CycleBlending, OptionAction::Cycle, "render.effect.blending.mode", true},
    {shortcut::ToggleAmbientLighting, OptionAction::Toggle, "render.hdri.ambient", true},
    {shortcut::CycleBackground, OptionAction::Cycle, "render.background.skybox", true},
    {shortcut::ToggleVolume, OptionAction::Toggle, "model.volume.enable", true},
    {shortcut::InvertVolume, OptionAction::Toggle, "model.volume.inverse", false},
};

// The camera presets of the view actions, in action order.
const F3DWidget::CameraPos viewPresets[] = {
    F3DWidget::Front, F3DWidget::Back,   F3DWidget::Left,    F3DWidget::Right,
    F3DWidget::Top,   F3DWidget::Bottom, F3DWidget::Default,
};

std::optional<double> optionalNumber(f3d::options &options, const char *name)
{
    if (!options.hasValue(name))
        return std::nullopt;
    return std::get<double>(options.get(name));
}

} // namespace

void F3DWidget::mousePressEvent(QMouseEvent *event)
{
    stopCameraAnimation();
    m_lastMousePos = event->position().toPoint();
}

void F3DWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_engine)
        return;
    const QPointF position = event->position();
    const double dx = position.x() - m_lastMousePos.x();
    const double dy = position.y() - m_lastMousePos.y();
    m_lastMousePos = position;

    bool moved = false;
    librarycall::attempt([&] {
        f3d::camera &camera = m_engine->getWindow().getCamera();
        if (event->buttons() & Qt::LeftButton) {
            const interactionmath::LeftDrag drag = interactionmath::leftDrag(dx, dy, event->modifiers());
            if (drag.kind == interactionmath::LeftDrag::Rotate)
                camera.azimuth(drag.azimuth).elevation(drag.elevation);
            else if (drag.kind == interactionmath::LeftDrag::Roll)
                camera.roll(drag.roll);
            moved = drag.kind != interactionmath::LeftDrag::None;
        } else if (event->buttons() & Qt::RightButton) {
            const f3d::point3_t p = camera.getPosition();
            const f3d::point3_t f = camera.getFocalPoint();
            const double distance = std::hypot(p[0] - f[0], p[1] - f[1], p[2] - f[2]);
            const interactionmath::Pan pan =
                interactionmath::rightDrag(dx, dy, distance, event->modifiers() & Qt::ShiftModifier);
            camera.pan(pan.right, pan.up, 0);
            moved = true;
        }
    });
    if (moved)
        requestRender();
}

void F3DWidget::mouseReleaseEvent(QMouseEvent *)
{
}

void F3DWidget::wheelEvent(QWheelEvent *event)
{
    if (!m_engine)
        return;
    stopCameraAnimation();
    const double factor =
        interactionmath::wheelZoomFactor(event->angleDelta().y(), event->modifiers() & Qt::ShiftModifier);
    librarycall::attempt([&] { m_engine->getWindow().getCamera().zoom(factor); });
    requestRender();
}

void F3DWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_engine || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    qDebug() << "[SolidPane]" << "mouseDoubleClickEvent, resetting camera";
    stopCameraAnimation();
    librarycall::attempt([this] { m_engine->getWindow().getCamera().resetToDefault(); });
    requestRender();
}

void F3DWidget::keyPressEvent(QKeyEvent *event)
{
    if (!m_shortcuts || !m_engine) {
        QWidget::keyPressEvent(event);
        return;
    }
    const shortcut::Action action = m_shortcuts->resolve(shortcut::sequenceFromEvent(*event));
    // Unhandled keys go on to the parent, which handles the viewer's own actions.
    event->setAccepted(action != shortcut::Count && triggerAction(action));
}

bool F3DWidget::triggerAction(shortcut::Action action)
{
    if (!m_engine)
        return false;

    // What an action did: refused, answered at once (no further repaint), or
    // changed the view, which is repainted and, for what the sidebar shows, signalled.
    struct Outcome
    {
        enum { Refused, Answered, Changed } kind = Refused;
        bool answer = false;
        bool signal = false;
    };
    const auto answered = [](bool answer) { return Outcome{Outcome::Answered, answer, false}; };
    const auto changed = [](bool signal) { return Outcome{Outcome::Changed, true, signal}; };

    Outcome outcome;
    const auto carryOut = [&] {
        f3d::options &options = m_engine->getOptions();
        for (const OptionAction &entry : optionActions) {
            if (entry.action != action)
                continue;
            if (entry.kind == OptionAction::Toggle)
                options.toggle(entry.option);
            else
                options.cycle(entry.option);
            outcome = changed(entry.signalsChange);
            return;
        }
        if (action >= shortcut::ViewFront && action <= shortcut::ViewDefault) {
            moveCamera(viewPresets[action - shortcut::ViewFront]);
            outcome = changed(false);
            return;
        }
        if (action >= shortcut::PlayAnimation && action <= shortcut::AnimationSpeedDown && !hasAnimation())
            return;

        switch (action) {
        case shortcut::CopyTransparent:
            copyTransparentImageToClipboard();
            outcome = answered(true);
            break;
        case shortcut::ToggleUpAxis:
            if (setUpDirection(upDirection() == QLatin1String("+Y") ? QStringLiteral("+Z") : QStringLiteral("+Y")))
                emit sigOptionChanged(action);
            outcome = answered(true);
            break;
        case shortcut::OpacityUp:
        case shortcut::OpacityDown:
            options.set("model.color.opacity",
                        interactionmath::nextOpacity(optionalNumber(options, "model.color.opacity"),
                                                     action == shortcut::OpacityUp ? 0.1 : -0.1));
            outcome = changed(true);
            break;
        case shortcut::BlurAmountUp:
        case shortcut::BlurAmountDown:
            stepBlurAmount(action == shortcut::BlurAmountUp ? 5 : -5);
            outcome = changed(true);
            break;
        case shortcut::LightIntensityUp:
        case shortcut::LightIntensityDown:
            options.set("render.light.intensity",
                        interactionmath::nextLightIntensity(std::get<double>(options.get("render.light.intensity")),
                                                            action == shortcut::LightIntensityUp ? 0.1 : -0.1));
            outcome = changed(false);
            break;
        case shortcut::PlayAnimation:
            setAnimationState(!m_animPlaying);
            outcome = changed(false);
            break;
        case shortcut::ToggleAnimationLoop:
            m_animLoop = !m_animLoop;
            outcome = changed(true);
            break;
        case shortcut::ToggleAnimationReverse:
            m_animReverse = !m_animReverse;
            outcome = changed(true);
            break;
        case shortcut::PrevKeyframe:
        case shortcut::NextKeyframe:
            outcome = answered(stepKeyFrame(action == shortcut::NextKeyframe ? 1 : -1));
            break;
        case shortcut::AnimationSpeedUp:
        case shortcut::AnimationSpeedDown:
            stepAnimationSpeed(action == shortcut::AnimationSpeedUp ? 0.1 : -0.1);
            outcome = changed(true);
            break;
        default: // the viewer's own actions, Count and anything else
            break;
        }
    };
    if (!librarycall::attemptLogged("Error handling shortcut", carryOut, shortcut::title(action)))
        return false;
    if (outcome.kind == Outcome::Changed) {
        requestRender();
        if (outcome.signal)
            emit sigOptionChanged(action);
    }
    return outcome.answer;
}

void F3DWidget::stepBlurAmount(int step)
{
    const QVariant current = getOption(QStringLiteral("render.background.blur_coc"));
    const std::optional<double> value = current.isValid() ? std::optional<double>(current.toDouble()) : std::nullopt;
    setOption(QStringLiteral("render.background.blur_coc"),
              QString::number(interactionmath::nextBlurAmount(value, step)));
}

void F3DWidget::stepAnimationSpeed(double step)
{
    m_animSpeed = interactionmath::nextAnimationSpeed(m_animSpeed, step);
}
