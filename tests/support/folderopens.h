// How often a folder is opened (to be read) from now on, by any process:
// counted by the kernel (inotify), so a listing cannot go unseen.
#pragma once

#include <QString>

class FolderOpens
{
public:
    explicit FolderOpens(const QString &folder);
    ~FolderOpens();
    FolderOpens(const FolderOpens &) = delete;
    FolderOpens &operator=(const FolderOpens &) = delete;

    bool isValid() const { return m_watch >= 0; }
    // The opens of the folder itself (not of its files) since the start.
    int count();

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_count = 0;
};
