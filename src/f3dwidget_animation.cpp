// F3DWidget: animation playback. A 16 ms timer advances the time by the wall
// time elapsed since the last tick, times the speed factor.

#include "f3dwidget.h"

#include "animationmath.h"
#include "librarycall.h"

#include <f3d/animation.h>
#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/scene.h>

namespace {
constexpr int tickMs = 16;
} // namespace

double F3DWidget::getAnimationDuration() const
{
    double duration = 0;
    if (m_engine) {
        librarycall::attempt([&] {
            f3d::animation &animation = m_engine->getScene().getAnimation();
            // After a scene is cleared the range may still be the previous file's.
            if (animation.count() > 0)
                duration = animation.getTimeRange().second;
        });
    }
    return duration;
}

bool F3DWidget::hasAnimation() const
{
    return m_engine && getAnimationDuration() > 0;
}

double F3DWidget::getAnimationPosition() const
{
    return m_animTime;
}

QStringList F3DWidget::getAnimationNames()
{
    QStringList names;
    if (m_engine) {
        librarycall::attempt([&] {
            for (const std::string &name : m_engine->getScene().getAnimation().getNames())
                names << QString::fromStdString(name);
        });
    }
    return names;
}

void F3DWidget::showAnimationTime()
{
    librarycall::attempt([this] { m_engine->getScene().getAnimation().loadTime(m_animTime); });
}

void F3DWidget::resetAnimationAfterAdd()
{
    m_animTimer.stop();
    const double duration = getAnimationDuration();
    m_animTime = duration > 0 && m_animReverse ? duration : 0.0;
    if (duration > 0) {
        m_animTimer.setInterval(tickMs);
        if (m_animPlaying) {
            m_animTimer.start();
            m_animClock.restart();
        }
        showAnimationTime();
    } else {
        m_animPlaying = false;
    }
}

void F3DWidget::setAnimationState(bool play)
{
    if (!hasAnimation())
        return;
    if (play) {
        const double duration = getAnimationDuration();
        // Playing from an end starts again from the other end.
        if (m_animReverse && m_animTime <= 0)
            m_animTime = duration;
        else if (!m_animReverse && m_animTime >= duration)
            m_animTime = 0;
        m_animPlaying = true;
        m_animClock.restart();
        m_animTimer.start();
    } else {
        m_animPlaying = false;
        m_animTimer.stop();
    }
    emit sigAnimationStateChanged(m_animPlaying);
}

void F3DWidget::onAnimTick()
{
    if (!m_engine || !m_animPlaying)
        return;
    advanceAnimation(m_animClock.restart());
}

void F3DWidget::advanceAnimation(qint64 elapsedMs)
{
    const double duration = getAnimationDuration();
    if (duration <= 0)
        return;
    const animationmath::TickResult tick = animationmath::advance(
        m_animTime, double(elapsedMs) / 1000.0 * m_animSpeed, duration, m_animLoop, m_animReverse);
    if (tick.stopped) {
        m_animPlaying = false;
        m_animTimer.stop();
        emit sigAnimationStateChanged(false);
    }
    m_animTime = tick.time;
    showAnimationTime();
    requestRender();
    emit sigAnimationProgressChanged(m_animTime, duration);
}

void F3DWidget::seekAnimation(double seconds)
{
    if (!hasAnimation())
        return;
    const double duration = getAnimationDuration();
    m_animTime = animationmath::clampTime(seconds, duration);
    showAnimationTime();
    emit sigAnimationProgressChanged(m_animTime, duration);
    requestRender();
}

bool F3DWidget::stepKeyFrame(int direction)
{
    if (!m_engine || m_loadPending || !hasAnimation() || direction == 0)
        return false;
    if (m_animPlaying) {
        m_animPlaying = false;
        m_animTimer.stop();
        emit sigAnimationStateChanged(false);
    }
    const double duration = getAnimationDuration();
    std::vector<double> keyTimes;
    librarycall::attempt([&] { keyTimes = m_engine->getScene().getAnimation().getKeyFrames(); });
    const double target = animationmath::keyFrameTarget(keyTimes, m_animTime, duration, direction, m_animLoop);
    if (hasAnimation()) {
        m_animTime = animationmath::clampTime(target, getAnimationDuration());
        showAnimationTime();
        emit sigAnimationProgressChanged(m_animTime, getAnimationDuration());
        requestRender();
    }
    return true;
}

int F3DWidget::getAnimationSelection() const
{
    return m_animSelection;
}

bool F3DWidget::setAnimationSelection(int index)
{
    if (!m_engine || m_loadPending || index == m_animSelection)
        return false;
    const int previous = m_animSelection;
    const auto select = [this](int selection) {
        m_animSelection = selection;
        m_engine->getOptions().setAsString("scene.animation.indices",
                                           selection < 0 ? std::string("-1") : std::to_string(selection));
    };
    const Step apply = [&] { select(index); };
    const Step restore = [&] { librarycall::attempt([&] { select(previous); }); };
    const bool switched = reloadScene(apply, restore, "changing animation selection");
    if (!switched)
        emit sigError(QStringLiteral("Failed to switch animation clip"));
    return switched;
}

bool F3DWidget::isAnimationRunning() const
{
    return hasAnimation() && m_animPlaying;
}

void F3DWidget::setAnimationLoop(bool loop)
{
    m_animLoop = loop;
}

bool F3DWidget::isAnimationLoopEnabled() const
{
    return m_animLoop;
}

void F3DWidget::setAnimationReverse(bool reverse)
{
    m_animReverse = reverse;
}

bool F3DWidget::isAnimationReverse() const
{
    return m_animReverse;
}

void F3DWidget::setAnimationSpeed(double speed)
{
    m_animSpeed = speed;
}

double F3DWidget::getAnimationSpeed() const
{
    return m_animSpeed;
}
