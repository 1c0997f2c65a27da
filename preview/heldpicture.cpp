#include "heldpicture.h"

#include <QPainter>

HeldPicture::HeldPicture(QWidget *parent) : QWidget(parent)
{
    // Not opaque to the window's painting: the views below it still draw
    // their frames, and it lets the pointer through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void HeldPicture::hold(const QImage &picture, std::function<bool()> belowReady)
{
    m_picture = picture;
    m_belowReady = std::move(belowReady);
    m_steppedAside = m_painted = false;
    show();
    raise();
    update();
}

void HeldPicture::drop()
{
    hide();
    m_picture = QImage();
    m_belowReady = nullptr;
    m_steppedAside = m_painted = false;
}

void HeldPicture::paintEvent(QPaintEvent *)
{
    m_painted = true;
    m_steppedAside = m_steppedAside || (m_belowReady && m_belowReady());
    if (m_steppedAside)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}
