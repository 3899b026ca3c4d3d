#pragma once

#include <QString>
#include <QStringList>

// The desktop entry through which KWin offers its restricted Wayland interfaces (fake input, key state)
// to a program, without asking the user: KWin takes the program's executable (/proc/<pid>/exe), looks
// for an entry in the applications folders (the user's and the system's) whose Exec= resolves to that
// very file, and offers what its X-KDE-Wayland-Interfaces lists. The package's own entry does that for
// the installed program; a build run from its own folder has none, so it gets one in the user's
// folder, hidden from menus. A running KWin reads a new entry without a restart, but only for
// connections made after it.
class KwinInterfaceEntry
{
public:
    // For the running program.
    KwinInterfaceEntry();
    explicit KwinInterfaceEntry(const QString& executable);

    // Whether the session is KDE Plasma's, the only desktop that reads such entries.
    static bool isKdeSession();

    // Whether some applications folder already has an entry for this executable that lists every one
    // of the interfaces (comma-separated, as the entry has them).
    bool isListed(const QString& interfaces) const;
    // Writes the build's entry into the user's applications folder; false, with errorString(), when it
    // could not.
    bool write(const QString& interfaces);

    // The build's entry in the user's applications folder.
    QString path() const;
    QString executable() const { return m_executable; }
    QString errorString() const { return m_error; }

private:
    QString m_executable;
    QString m_error;
};
