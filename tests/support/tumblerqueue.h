// Thumbnails as Thunar asks for them: tumbler's own daemon (tumblerd) on a
// session bus of its own, given files over D-Bus
// (org.freedesktop.thumbnails.Thumbnailer1.Queue), answering with Ready or
// Error for each. The daemon runs under a launcher the test gives (bubblewrap
// with the package's files laid over /usr), with the bus's socket bound in.
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tumblerqueue {

// Where the daemon program is installed; empty when tumbler is not.
QString daemonProgram();

struct Outcome
{
    QStringList ready;              // URIs
    QMap<QString, QString> errors;  // URI -> tumbler's message
    bool finished = false;          // the request's Finished signal came
    QString failure;                // why the request could not be made
};

class Session
{
public:
    // A bus whose socket is `busFolder`/bus, then `launcher` + the daemon
    // program, which must see the socket at `socketInside` (its path inside
    // the launcher's view), with `environment`.
    Session(const QString &busFolder, const QString &socketInside, const QStringList &launcher,
            const QProcessEnvironment &environment);
    // Ends the daemon and the bus.
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Empty when both run and the daemon owns its names on the bus.
    QString started() const { return m_failure; }

    // Queues `uris` with their `mimeTypes` for the "normal" (128 pixels)
    // flavour, as Thunar does, and waits up to `timeoutMs` for the answers.
    Outcome thumbnail(const QStringList &uris, const QStringList &mimeTypes, int timeoutMs);

    // What the daemon printed.
    QString log();

private:
    QProcess m_bus;
    QProcess m_daemon;
    QString m_address;
    QString m_failure;
};

} // namespace tumblerqueue
