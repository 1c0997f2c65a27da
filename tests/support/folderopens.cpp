#include "folderopens.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

FolderOpens::FolderOpens(const QString &folder)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        // The kernel merges an event into the one before it when they are
        // alike: with the closes between them, opens one after another stay
        // two events.
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                      IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR);
}

FolderOpens::~FolderOpens()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderOpens::count()
{
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got;
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (const char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // Events of the folder's own files carry their names.
            if (event->wd == m_watch && (event->mask & IN_OPEN) && event->len == 0)
                ++m_count;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return m_count;
}
