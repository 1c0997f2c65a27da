// The base widget of every viewer the host shows. The host stores its option
// record and the load start time in the private record, then calls loadImpl;
// the viewer reports back through sigCommand.
#pragma once

#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <chrono>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class ViewOptions;

namespace skimo {
// The clock of load start times: monotonic, in nanoseconds.
inline qint64 monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
struct ViewerAccess;
} // namespace skimo

// Written by the host; field order is shared with the host's build.
struct ViewerBasePrivate
{
    const ViewOptions *options = nullptr; // not owned
    qint64 loadStart = 0;
    QVBoxLayout *layout = nullptr; // owned

    ViewerBasePrivate();
    ~ViewerBasePrivate();
    ViewerBasePrivate(const ViewerBasePrivate &) = delete;
    ViewerBasePrivate &operator=(const ViewerBasePrivate &) = delete;
};

class ViewerBase : public QWidget
{
    Q_OBJECT

public:
    enum CommandType { LoadState = 0, ShowMessage = 7 };
    enum LoadStateValue { LoadSucceeded = 1, LoadFailed = 2 };

    explicit ViewerBase(QWidget *parent = nullptr);

    virtual QString name() const = 0;
    virtual QSize getContentSize() const = 0;
    virtual void loadFileInfo() {}
    virtual void onCopyTriggered() {}
    virtual void updateDPR(double) {}
    virtual void updateTheme(int) {}

Q_SIGNALS:
    void sigCommand(int view_command_type, const QVariant &data = QVariant());

protected:
    virtual void loadImpl(QBoxLayout *contentLayout, QHBoxLayout *toolLayout) = 0;
    virtual ~ViewerBase();

    const ViewOptions *options() const;

private:
    void logElapsed(int viewCommandType, const QVariant &data);

    ViewerBasePrivate *d;

    friend struct skimo::ViewerAccess;
};

namespace skimo {
// The host's side of the contract, inline so that the host writes the record
// exactly as this header lays it out.
struct ViewerAccess
{
    static ViewerBasePrivate *record(ViewerBase *viewer) { return viewer->d; }
    static void load(ViewerBase *viewer, QBoxLayout *contentLayout, QHBoxLayout *toolLayout)
    {
        viewer->loadImpl(contentLayout, toolLayout);
    }
};
} // namespace skimo
