// The host process's one guard: the 3D views ask it whether the library reads
// a file before they add the file on their own context. It starts the guard
// process when the first viewer is made, queues the requests, holds the time
// limit, restarts a guard that died or had to be ended, and remembers the
// verdicts of files that did not change.
#pragma once

#include "guardprotocol.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class QSettings;

struct GuardSettings
{
    bool enabled = true;
    QString program;           // the guard executable
    qint64 memoryLimitMiB = 0; // 0: no limit
    int timeLimitMs = 0;

    bool operator==(const GuardSettings &other) const;
    bool operator!=(const GuardSettings &other) const { return !(*this == other); }
};

namespace guardsettings {

// The keys of the settings file.
extern const char *const enabledKey;
extern const char *const memoryLimitKey;
extern const char *const timeLimitKey;

// Half of the installed memory: a file that needs more in the reader cannot
// also be shown by the host. 4 GiB when the system does not say.
qint64 defaultMemoryLimitMiB();
constexpr int defaultTimeLimitSeconds = 20;

// The guard program in a folder (the plugin's own); empty for no folder.
QString programIn(const QString &folder);

// The settings from the file; a missing or unusable value takes its default
// (a limit must be a whole number above 0).
GuardSettings read(const QSettings &settings, const QString &program);

} // namespace guardsettings

// Why a guard that was reading ended, for the log.
QString describeGuardExit(QProcess::ExitStatus status, int exitCode, qint64 memoryLimitMiB);

// One file to read: the file as the user chose it, whether the request's path
// is already its ASCII alias, and the request itself (the client sets its id).
struct GuardJob
{
    QString file;
    bool pathIsAlias = false;
    guardprotocol::Request request;
};

// What files are remembered by: the file's path, size and modification time,
// and every field of the request that changes how it is read.
QString verdictKey(const GuardJob &job);

struct GuardVerdict
{
    enum class Kind {
        Read,       // the library read it the way `way` says
        Refused,    // the reason says why
        Unavailable // no guard can read it: the view loads as without one
    };
    Kind kind = Kind::Unavailable;
    guardprotocol::Way way = guardprotocol::Way::Direct;
    QString reason;
    bool cached = false;
};

class GuardClient : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const GuardVerdict &)>;

    // The process's client, owned by the application object.
    static GuardClient &instance();

    // Takes new settings and starts the guard when it is switched on. Verdicts
    // made under other settings are forgotten.
    void configure(const GuardSettings &settings);
    GuardSettings settings() const;

    // Whether a guard can read files now. When it cannot, the reason is
    // written to the log once.
    bool isUsable();

    // Queues a read; `done` runs later from the event loop with the verdict,
    // unless the ticket is cancelled or `receiver` is gone first.
    quint64 request(const GuardJob &job, QObject *receiver, Callback done);
    // Drops a queued request; a guard busy with it is ended and restarted.
    void cancel(quint64 ticket);

    // For tests: the running guard's process id (0 when none), whether it is
    // reading a request, how many guards were started, and forgetting every verdict.
    qint64 processId() const;
    bool isReading() const;
    int startCount() const;
    void forgetVerdicts();

private:
    struct Pending
    {
        quint64 ticket = 0;
        QString key;
        guardprotocol::Request request;
    };
    struct Waiter
    {
        QPointer<QObject> receiver;
        Callback done;
    };

    explicit GuardClient(QObject *parent);
    ~GuardClient() override;

    void startGuard();
    void endGuard();
    void shutDown();
    void dispatch();
    void onOutput(QProcess *process);
    void onFinished(QProcess *process, int exitCode, QProcess::ExitStatus status);
    void onFailedToStart(QProcess *process);
    void onTimeLimit();
    void finishCurrent(const GuardVerdict &verdict);
    void giveUp(const QString &reason);
    void deliver(quint64 ticket, const GuardVerdict &verdict);
    QString unusableReason() const;

    GuardSettings m_settings;
    QProcess *m_process = nullptr;
    bool m_ready = false;
    bool m_shutDown = false;
    int m_starts = 0;
    int m_failedStarts = 0;
    QString m_failure; // set when the guard cannot be started
    QString m_loggedReason;
    std::deque<Pending> m_queue;
    std::optional<Pending> m_current;
    QHash<quint64, Waiter> m_waiters;
    QCache<QString, GuardVerdict> m_verdicts;
    QTimer m_timeLimit;
    QTimer m_startLimit;
    quint64 m_lastTicket = 0;

    static GuardClient *s_instance;
};
