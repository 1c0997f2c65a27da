// The one way a file's bytes reach the 3D view's engine. The guard process
// reads the file first; before each add (the first load, a reload, every
// retry) the file and every file the guard saw its reader open must still be
// as they were then, and the file is added only the way the guard read it. A
// file that changed is judged again. Files the host may show next are judged
// ahead at idle priority once the view's file is on screen, as far as their
// size lets them be read in the time that file took to show.
#pragma once

#include "guardprotocol.h"
#include "loadrefusal.h"
#include "platform/platform.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class GuardClient;
class SceneReader;
struct GuardVerdict;

namespace f3d {
class engine;
}

class GuardedLoad : public QObject
{
    Q_OBJECT

public:
    // What the guard reads: the view's file as it is added.
    struct Target
    {
        QString file;     // links resolved: the file judged, checked and added
        QString loadPath; // the path the library gets
        bool loadPathIsAlias = false;
        std::optional<std::string> forceReader;
        std::optional<QString> skipContentCheck;
    };

    // Off: the settings switched the guard off, the view adds the file as it
    // always has. Otherwise the add waits for the verdict.
    enum class State { Off, Waiting, Read, Refused };

    // `client` null: no guard can judge, and every file is refused.
    GuardedLoad(GuardClient *client, std::shared_ptr<SceneReader> reader, QObject *parent);
    ~GuardedLoad() override;

    // Whether files go through the guard (all but where the settings switch it off).
    bool guarded() const;
    SceneReader &reader() const;

    // Asks the guard to read `target`, and waits a moment (the client's check
    // wait) for its check: a file the guard refuses at once, or whose
    // extension no reader takes, comes back as the refusal. `waitStarted`
    // tells when the verdict is still to come.
    LoadRefusal start(const Target &target);
    // Forgets the read and what it made (its ticket, an alias offered to the guard).
    void drop();

    State state() const { return m_state; }
    // Before an add: a file read that changed since (or one it names) is read
    // again, and after too many changes refused.
    void checkBeforeAdd();
    // Whether a read file and the files it named are still as the guard read them.
    bool unchangedSinceRead() const;
    guardprotocol::Way way() const { return m_way; }
    const LoadRefusal &refusal() const { return m_refusal; }
    // Logs why the guard refused the file.
    void logRefusal() const;
    // The alias the guard read the file by, when its way uses one; the caller
    // owns (and deletes) it from then on.
    QString takeAlias();

    // Adds the file at `loadPath` to `engine`: the only add of a file's bytes
    // in the view. A read file is checked again right before; false, with
    // nothing added, when it changed. Throws what the library throws.
    bool add(f3d::engine &engine, const QString &loadPath);

    // The files the host may show next; judged once, with the arguments of the
    // next `start`, by `judgeAdjacentFiles`, each as far as
    // `aheadBoundBytes` lets it: a larger one waits until it is shown.
    void setAdjacentFiles(const QStringList &files);
    void judgeAdjacentFiles();
    // The file's first frame is on screen: the time it took to show counts
    // from `start` to here (or to `judgeAdjacentFiles`, whichever comes first).
    void noteShown();

Q_SIGNALS:
    // The read goes on past `start`: a wait the user may notice.
    void waitStarted();
    // The verdict came (any verdict); `state` tells.
    void verdictArrived();

private:
    void request();
    void onVerdict(const GuardVerdict &verdict);
    void deleteGuardAlias();

    QPointer<GuardClient> m_client; // null: none was given, or it ended first
    std::shared_ptr<SceneReader> m_reader;
    std::optional<Target> m_target;
    State m_state = State::Off;
    quint64 m_ticket = 0;
    guardprotocol::Way m_way = guardprotocol::Way::Direct;
    std::optional<platform::FileIdentity> m_identity; // the file as the guard read it
    std::vector<guardprotocol::NamedFile> m_named;    // the other files it read, as they were
    int m_judgements = 0;                              // judgements again after a change
    LoadRefusal m_refusal;
    bool m_refusalRemembered = false;
    QString m_guardAliasPath; // offered to the guard; kept only if its way uses it

    // Judging ahead: the host's files, the arguments of the load that judges
    // them, and the soon judgements sent.
    QStringList m_adjacentFiles;
    std::optional<Target> m_adjacentArgs;
    QList<quint64> m_adjacentTickets;
    // What the bound on them is drawn from: the load's own file, its size, the
    // guard's read of it (0: not read) and the time it took to show (-1: not yet).
    QElapsedTimer m_loadClock;
    qint64 m_shownBytes = 0;
    qint64 m_shownReadMs = 0;
    qint64 m_shownMs = -1;
};

// The largest file worth judging ahead next to a shown one of `shownBytes`,
// which the guard read in `shownReadMs` (0: not read) and which took `shownMs`
// to show: one that the guard, reading as fast as it read the shown file,
// reads in no longer than that took. A larger file would hold the guard's
// memory past the time the user is likely to look at the shown one, and
// waits until it is shown itself. Never less than the shown file's own size,
// which the guard read in less time than the file took to show; just that
// without a read to measure. Nor less than `alwaysAheadBytes`: the guard
// reads a file that small in about its fixed cost of a read (a tenth of a
// second), which makes the shown file's pace, when it is that small, say
// nothing of a larger one.
constexpr qint64 alwaysAheadBytes = qint64(8) << 20;
qint64 aheadBoundBytes(qint64 shownBytes, qint64 shownReadMs, qint64 shownMs);

// The file `absolutePath` names at this moment, symbolic links resolved: the
// one name under which it is judged, checked and added, so that a link changed
// later changes nothing. A target that cannot be reached by its resolved name
// (bytes a QString cannot hold) keeps the name given.
QString resolvedFile(const QString &absolutePath);
