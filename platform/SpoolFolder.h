#pragma once
// A private folder for files a library writes only by name (a PDF printed by Qt wants a
// file name): made in the temporary folder under a name carrying the program's mark
// ("<mark>.XXXXXX", mode 0700), locked with flock on its own descriptor by its maker
// for its whole life, and emptied and removed when done. A maker killed leaves it
// behind; a later maker of the same mark removes it only when it can prove it is a dead
// maker's own: the mark, the effective user's, a real folder and no link, its lock free,
// the same folder once locked, and nothing in it but plain files of the names such a
// folder holds. Anything else is left as it is.
#include "platform/NoFollowFile.h"

#include <QString>
#include <QStringList>

namespace platform {

class SpoolFolder {
public:
    // A new folder in QDir::tempPath(); `files`: the names the folder may hold. Dead
    // folders of the same mark there are removed first.
    SpoolFolder(const QString& mark, const QStringList& files);
    // Removes the files of the known names and the folder, then lets the lock go.
    ~SpoolFolder();
    SpoolFolder(const SpoolFolder&) = delete;
    SpoolFolder& operator=(const SpoolFolder&) = delete;

    bool isValid() const { return m_fd.isValid(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    // Removes every folder of `mark` in `parent` that is provably a dead maker's own
    // (above); answers how many went.
    static int removeDead(const QString& parent, const QString& mark, const QStringList& files);
    // The folder's name has the mark's shape: "<mark>." and six letters or digits.
    static bool hasMark(const QString& name, const QString& mark);

private:
    UniqueFd m_fd; // the folder itself, locked
    QString m_path;
    QStringList m_files;
};

} // namespace platform
