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

#include <algorithm>
#include <cmath>

namespace {

// What a key action does; the row's option, step or view says with what.
enum class Effect {
    CopyTransparent,
    View,             // moves the camera to `view`
    SwapUpAxis,       // "+Y" and "+Z" in turn
    Toggle,           // toggles `option`
    Cycle,            // cycles `option` to its next value
    Opacity,          // steps "model.color.opacity" by `step`
    BlurAmount,       // steps the blur amount by `step`
    LightIntensity,   // steps "render.light.intensity" by `step`
    PlayPause,
    AnimationLoop,    // loop on and off
    AnimationReverse, // reverse on and off
    KeyFrame,         // `step` key frames on
    AnimationSpeed,   // steps the speed by `step`
};

// The effects on the animation: without one they answer false at once.
const Effect animationEffects[] = {Effect::PlayPause, Effect::AnimationLoop, Effect::AnimationReverse,
                                   Effect::KeyFrame, Effect::AnimationSpeed};

struct ActionRow
{
    shortcut::Action action;
    Effect effect;
    bool signalsChange = false; // the sidebar shows what it changes
    const char *option = nullptr;
    double step = 0;
    F3DWidget::CameraPos view = F3DWidget::Default;
};

// The actions the view carries out; the viewer's own (the sidebar toggle, the
// reset of the view options) are not among them.
const ActionRow actionRows[] = {
    {shortcut::CopyTransparent, Effect::CopyTransparent},
    {shortcut::ViewFront, Effect::View, false, nullptr, 0, F3DWidget::Front},
    {shortcut::ViewBack, Effect::View, false, nullptr, 0, F3DWidget::Back},
    {shortcut::ViewLeft, Effect::View, false, nullptr, 0, F3DWidget::Left},
    {shortcut::ViewRight, Effect::View, false, nullptr, 0, F3DWidget::Right},
    {shortcut::ViewTop, Effect::View, false, nullptr, 0, F3DWidget::Top},
    {shortcut::ViewBottom, Effect::View, false, nullptr, 0, F3DWidget::Bottom},
    {shortcut::ViewDefault, Effect::View, false, nullptr, 0, F3DWidget::Default},
    {shortcut::ToggleUpAxis, Effect::SwapUpAxis},
    {shortcut::ToggleOrthographic, Effect::Toggle, true, "scene.camera.orthographic"},
    {shortcut::ToggleAxis, Effect::Toggle, true, "ui.axis"},
    {shortcut::ToggleGrid, Effect::Toggle, true, "render.grid.enable"},
    {shortcut::ToggleEdges, Effect::Toggle, true, "render.show_edges"},
    {shortcut::CyclePointSprites, Effect::Cycle, true, "model.point_sprites.type"},
    {shortcut::ToggleScalarBar, Effect::Toggle, true, "ui.scalar_bar"},
    {shortcut::ToggleMetadata, Effect::Toggle, true, "ui.metadata"},
    {shortcut::ToggleFps, Effect::Toggle, true, "ui.fps"},
    {shortcut::CycleAntialiasing, Effect::Cycle, true, "render.effect.antialiasing.mode"},
    {shortcut::ToggleArmature, Effect::Toggle, false, "render.armature.enable"},
    {shortcut::ToggleAmbientOcclusion, Effect::Toggle, true, "render.effect.ambient_occlusion"},
    {shortcut::ToggleToneMapping, Effect::Toggle, true, "render.effect.tone_mapping"},
    {shortcut::CycleBlending, Effect::Cycle, true, "render.effect.blending.mode"},
    {shortcut::OpacityUp, Effect::Opacity, true, nullptr, 0.1},
    {shortcut::OpacityDown, Effect::Opacity, true, nullptr, -0.1},
    {shortcut::ToggleAmbientLighting, Effect::Toggle, true, "render.hdri.ambient"},
    {shortcut::CycleBackground, Effect::Cycle, true, "render.background.skybox"},
    {shortcut::BlurAmountUp, Effect::BlurAmount, true, nullptr, 5},
    {shortcut::BlurAmountDown, Effect::BlurAmount, true, nullptr, -5},
    {shortcut::ToggleVolume, Effect::Toggle, true, "model.volume.enable"},
    {shortcut::InvertVolume, Effect::Toggle, false, "model.volume.inverse"},
    {shortcut::LightIntensityUp, Effect::LightIntensity, false, nullptr, 0.1},
    {shortcut::LightIntensityDown, Effect::LightIntensity, false, nullptr, -0.1},
    {shortcut::PlayAnimation, Effect::PlayPause},
    {shortcut::ToggleAnimationLoop, Effect::AnimationLoop, true},
    {shortcut::ToggleAnimationReverse, Effect::AnimationReverse, true},
    {shortcut::PrevKeyframe, Effect::KeyFrame, false, nullptr, -1},
    {shortcut::NextKeyframe, Effect::KeyFrame, false, nullptr, 1},
    {shortcut::AnimationSpeedUp, Effect::AnimationSpeed, true, nullptr, 0.1},
    {shortcut::AnimationSpeedDown, Effect::AnimationSpeed, true, nullptr, -0.1},
};

const ActionRow *rowOf(shortcut::Action action)
{
    const auto found = std::find_if(std::begin(actionRows), std::end(actionRows),
                                    [action](const ActionRow &row) { return row.action == action; });
    return found == std::end(actionRows) ? nullptr : found;
}

bool needsAnimation(Effect effect)
{
    return std::find(std::begin(animationEffects), std::end(animationEffects), effect) != std::end(animationEffects);
}

std::optional<double> optionalNumber(f3d::options &options, const char *name)
{
    if (!options.hasValue(name))
        return std::nullopt;
    return std::get<double>(options.get(name));
}

} // namespace

// What an action did: refused, answered at once (no further repaint), or
// changed the view, which is repainted and, for what the sidebar shows, signalled.
struct F3DWidget::ActionOutcome
{
    enum { Refused, Answered, Changed } kind = Refused;
    bool answer = false;
    bool signal = false;

    static ActionOutcome answered(bool answer) { return {Answered, answer, false}; }
    static ActionOutcome changed(const ActionRow &row) { return {Changed, true, row.signalsChange}; }
};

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
    ActionOutcome outcome;
    const auto carryOut = [&] {
        outcome = carryOutAction(action);
    };
    if (!librarycall::attemptLogged("Error handling shortcut", carryOut, shortcut::title(action)))
        return false;
    if (outcome.kind == ActionOutcome::Changed) {
        requestRender();
        if (outcome.signal)
            emit sigOptionChanged(action);
    }
    return outcome.answer;
}

F3DWidget::ActionOutcome F3DWidget::carryOutAction(shortcut::Action action)
{
    const ActionRow *row = rowOf(action);
    if (!row || (needsAnimation(row->effect) && !hasAnimation()))
        return {};
    f3d::options &options = m_engine->getOptions();
    switch (row->effect) {
    case Effect::CopyTransparent:
        copyTransparentImageToClipboard();
        return ActionOutcome::answered(true);
    case Effect::View:
        moveCamera(row->view);
        break;
    case Effect::SwapUpAxis:
        if (setUpDirection(upDirection() == QLatin1String("+Y") ? QStringLiteral("+Z") : QStringLiteral("+Y")))
            emit sigOptionChanged(action);
        return ActionOutcome::answered(true);
    case Effect::Toggle:
        options.toggle(row->option);
        break;
    case Effect::Cycle:
        options.cycle(row->option);
        break;
    case Effect::Opacity:
        options.set("model.color.opacity",
                    interactionmath::nextOpacity(optionalNumber(options, "model.color.opacity"), row->step));
        break;
    case Effect::BlurAmount:
        stepBlurAmount(int(row->step));
        break;
    case Effect::LightIntensity:
        options.set("render.light.intensity",
                    interactionmath::nextLightIntensity(std::get<double>(options.get("render.light.intensity")),
                                                        row->step));
        break;
    case Effect::PlayPause:
        setAnimationState(!m_animPlaying);
        break;
    case Effect::AnimationLoop:
        m_animLoop = !m_animLoop;
        break;
    case Effect::AnimationReverse:
        m_animReverse = !m_animReverse;
        break;
    case Effect::KeyFrame:
        return ActionOutcome::answered(stepKeyFrame(int(row->step)));
    case Effect::AnimationSpeed:
        stepAnimationSpeed(row->step);
        break;
    }
    return ActionOutcome::changed(*row);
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
