// A picture held over an area of the window while what lies below it gets
// ready, such as the next viewer's first frame. Each time it paints, after
// the widgets below it have painted in the same pass, it asks whether they
// are ready to be seen; once they are it paints nothing, so that the very
// frame they are ready in is the one the screen shows.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <utility>

class HeldPicture : public QWidget
{
public:
    explicit HeldPicture(QWidget *parent);

    // Shows `picture` until drop(); `belowReady` is asked at each painting.
    void hold(const QImage &picture, std::function<bool()> belowReady);
    // Hides the picture and forgets it.
    void drop();
    // Whether a painting left what lies below to be seen.
    bool steppedAside() const { return m_steppedAside; }
    // Whether it painted since the last call.
    bool takePainted() { return std::exchange(m_painted, false); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    std::function<bool()> m_belowReady;
    bool m_steppedAside = false;
    bool m_painted = false;
};
