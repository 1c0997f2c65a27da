// The host process's one guard: the 3D views ask it whether the library reads
// a file before they add the file on their own context. It starts the guard
// process when the first viewer is made, queues the requests, holds the time
// limit, restarts a guard that died or had to be ended, and remembers the
// verdicts that belong to a file that did not change. Files a view may show
// next are judged ahead by a guard at idle priority, so that their verdict is
// known when they are shown. While it is switched on, a file it cannot judge is refused: it
// never lets a file through unread.
#pragma once

#include "guardprotocol.h"
#include "guardsettings.h"
#include "readerexit.h"
#include "loadrefusal.h"
#include "platform/platform.h"

#include <QCache>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

// One file to read: the file as the user chose it, whether the request's path
// is already its ASCII alias, and the request itself (the client sets its id).
struct GuardJob
{
    QString file;
    bool pathIsAlias = false;
    guardprotocol::Request request;
};

// The file's identity as the system tells it: what a user cannot set back
// (device, inode or file id, change time) as well as size and modification
// time. Empty when the file cannot be examined.
std::optional<platform::FileIdentity> fileIdentityOf(const QString &file);

// Whether every file a read opened besides its own is still as it was then.
bool namedFilesUnchanged(const std::vector<guardprotocol::NamedFile> &files);

// What verdicts are remembered by: the file's path and identity, the memory
// limit it was read under, and every field of the request that changes how
// it is read.
QString verdictKey(const GuardJob &job, const platform::FileIdentity &identity, qint64 memoryLimitMiB);

struct GuardVerdict
{
    enum class Kind {
        Read,     // the library read it the way `way` says
        Refused,  // `refusal` says why
        Unguarded // the guard is switched off: the view reads as without one
    };
    Kind kind = Kind::Refused;
    guardprotocol::Way way = guardprotocol::Way::Direct;
    LoadRefusal refusal;
    // The file as it was when it was asked for; the view adds it only if it
    // is still the same.
    std::optional<platform::FileIdentity> identity;
    // Read: the other files the read opened, as they were then; the view adds
    // the file only while they are unchanged too.
    std::vector<guardprotocol::NamedFile> named;
    bool remembered = false; // from memory, not from a read
    // How long the guard took for it, from the request written to the
    // verdict (also when it is remembered); 0 without a read.
    qint64 readMs = 0;
};

// How long the client waits for a guard, and how long it leaves one that
// could not be used before it tries again. The defaults are the product's.
struct GuardTiming
{
    int readyDeadlineMs = 10000; // from the start to the ready line
    int takeDeadlineMs = 5000;   // from a request written to its "taken"
    int checkWaitMs = 250;       // what `load` waits for the check of a file
    // The pause doubles with each failure in a row, up to the longest.
    int firstRetryPauseMs = 500;
    int longestRetryPauseMs = 30000;
};

class GuardClient : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const GuardVerdict &)>;

    // How far a request has come, for a caller that may wait a moment.
    enum class Progress {
        Waiting,   // nothing known yet
        Supported, // the library has a reader for the file; the read goes on
        Decided    // the verdict is known
    };
    struct Early
    {
        Progress progress = Progress::Waiting;
        GuardVerdict verdict; // when decided
    };

    // The guard processes it starts end with it, at the latest.
    explicit GuardClient(const GuardTiming &timing = GuardTiming(), QObject *parent = nullptr);
    explicit GuardClient(QObject *parent) : GuardClient(GuardTiming(), parent) {}
    ~GuardClient() override;

    // Takes new settings and starts the guard when it is switched on. A guard
    // reading under an old memory limit is replaced once its read ends.
    void configure(const GuardSettings &settings);
    // Whether the guard is switched on (it may still be unable to judge).
    bool isEnabled() const;
    // New waits count from the next time they start.
    void setTiming(const GuardTiming &timing);
    const GuardTiming &timing() const { return m_timing; }

    // Queues a read; `done` runs later from the event loop with the verdict,
    // unless the ticket is cancelled or `receiver` is gone first.
    quint64 request(const GuardJob &job, QObject *receiver, Callback done);
    // Waits at most `timeoutMs` (the timing's check wait when not given) for
    // the first thing the guard can say of a request (its check, or the
    // verdict). `done` still runs later. Nothing but this request's answers
    // is handled meanwhile; the rest waits for the event loop.
    Early awaitCheck(quint64 ticket);
    Early awaitCheck(quint64 ticket, int timeoutMs);
    // Drops a request; a guard busy with it alone is ended and restarted.
    void cancel(quint64 ticket);

    // Judge this file soon, nobody waits: the verdict is only remembered, for
    // a later request of the same file. Such a read runs in a guard at idle
    // priority, only while no request is queued or being read, and gives way
    // to one that comes (the read starts again after it). A request for the
    // same file takes it over: a guard at normal priority reads it again. 0
    // when nothing is sent: the guard is off or cannot be used, the file is
    // no regular file with content, or its verdict is remembered. The read is
    // dropped when `owner` is destroyed or the ticket is cancelled.
    quint64 judgeSoon(const GuardJob &job, QObject *owner);

private:
    struct Pending
    {
        // Every request waiting for this read; the first one's is its id.
        QList<quint64> tickets;
        QString file;
        std::optional<QString> key; // none: not to be remembered
        std::optional<platform::FileIdentity> identity;
        guardprotocol::Request request;
        bool taken = false;
        bool supported = false;
        QElapsedTimer sent; // from the request written to the guard
    };
    struct Waiter
    {
        QPointer<QObject> receiver;
        Callback done;
    };

    // Makes sure a guard of the next read's priority runs (or starts).
    void startGuard();
    // `lowered`: at idle priority, for reads ahead.
    QProcess *launchGuard(bool lowered);
    void endGuard();
    // A second guard, at normal priority and ready, for a request that comes
    // while a guard at idle priority runs.
    void keepSpare();
    void endSpare();
    void shutDown();
    void dispatch();
    void drain();
    void onOutput(QProcess *process);
    // Handles the lines the guard wrote. With a ticket, only the guard's
    // ready line and the answers to the read that holds the ticket; false
    // when a line is left for later.
    bool takeOutput(QProcess *process, quint64 onlyFor = 0);
    // Runs `step` from the event loop when `awaitCheck` waits; false when it
    // is for now.
    bool deferredWhileWaiting(std::function<void()> step);
    void onAnswer(const guardprotocol::Answer &answer);
    void onFailedToStart(QProcess *process);
    void onFinished(QProcess *process, int exitCode, QProcess::ExitStatus status);
    void onTimeLimit();
    void finishCurrent(GuardVerdict verdict);
    // Ends the guard and its read with `verdict`; a fresh guard takes the queue.
    void replaceGuard(const GuardVerdict &verdict);
    void guardFailed(const QString &reason);
    void decide(quint64 ticket, const GuardVerdict &verdict);
    // The verdict remembered by `key`, if the files it read are unchanged.
    const GuardVerdict *rememberedVerdict(const QString &key);
    // The read of `job` for `ticket`, with the key it is remembered by.
    Pending pendingFor(quint64 ticket, const GuardJob &job) const;
    // Whether a read is wanted by nobody waiting: only its soon judgements.
    bool onlySoon(const Pending &pending) const;
    // The read of the file that `key` names, being read or queued; null for none.
    Pending *readOf(const QString &key);
    // What is read next: the first request, else the first soon judgement; the end for none.
    std::deque<Pending>::iterator nextRead();
    // A read at idle priority gives way to a request that waits.
    void giveWay();
    // Ends the guard's read; the spare, or else a fresh guard, takes what is queued.
    void abandonCurrent();
    GuardVerdict unavailable(const QString &reason) const;
    QString unavailableReason() const;
    void logOnce(const QString &line);
    // Once per reason: why files are read without the guard.
    void logUnguarded();

    GuardSettings m_settings;
    GuardTiming m_timing;
    QProcess *m_process = nullptr;
    bool m_ready = false;
    bool m_processLowered = false; // started at idle priority: reads ahead only
    QProcess *m_spare = nullptr;
    bool m_spareReady = false;
    bool m_shutDown = false;
    quint64 m_awaiting = 0; // the ticket `awaitCheck` waits for
    bool m_replaceAfterRead = false;
    int m_starts = 0;
    int m_reads = 0; // requests written to a guard
    // Consecutive guards that could not be used, why the last one could not,
    // and when the next may be tried.
    int m_failures = 0;
    QString m_failure;
    QDeadlineTimer m_retryAt;
    QSet<QString> m_logged;
    std::deque<Pending> m_queue; // requests before soon judgements, each in turn
    std::optional<Pending> m_current;
    QHash<quint64, Waiter> m_waiters;
    QSet<quint64> m_soon;                   // soon judgements not decided yet
    QHash<quint64, GuardVerdict> m_decided; // until delivered
    QCache<QString, GuardVerdict> m_verdicts;
    QTimer m_timeLimit;
    QTimer m_takeLimit;
    QTimer m_startLimit;
    quint64 m_lastTicket = 0;

    friend class GuardClientTestAccess;
};
