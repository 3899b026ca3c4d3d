#include "platform/kwininterfaceentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// A file id of its own, so that the build's entry never hides the package's one in the menus.
const QString buildEntryName = QStringLiteral(KWELTA_APP_ID "-build.desktop");
const QString interfacesKey = QStringLiteral("X-KDE-Wayland-Interfaces");

struct EntryFields
{
    QString exec;
    QStringList interfaces;
};

EntryFields readEntry(const QString& path)
{
    EntryFields fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fields;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"Exec")
            fields.exec = value;
        else if (key == interfacesKey)
            fields.interfaces = value.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    }
    return fields;
}

} // namespace

KwinInterfaceEntry::KwinInterfaceEntry()
    // What /proc/self/exe leads to, which is what KWin compares with.
    : KwinInterfaceEntry(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
{}

KwinInterfaceEntry::KwinInterfaceEntry(const QString& executable)
    : m_executable(QFileInfo(executable).canonicalFilePath())
{}

bool KwinInterfaceEntry::isKdeSession()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

QString KwinInterfaceEntry::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + u'/' + buildEntryName;
}

bool KwinInterfaceEntry::isListed(const QString& interfaces) const
{
    if (m_executable.isEmpty())
        return false;
    const QStringList wanted = interfaces.split(u',', Qt::SkipEmptyParts);
    // Only our own entries: the package's and the build's, wherever the folders are.
    const QStringList names{QStringLiteral(KWELTA_APP_ID ".desktop"), buildEntryName};
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        for (const QString& name : names) {
            const EntryFields fields = readEntry(folder + u'/' + name);
            // KWin resolves the whole Exec value as one path (links included), arguments and all.
            if (fields.exec.isEmpty() || QFileInfo(fields.exec).canonicalFilePath() != m_executable)
                continue;
            if (std::all_of(wanted.cbegin(), wanted.cend(),
                            [&](const QString& interface) { return fields.interfaces.contains(interface); }))
                return true;
        }
    }
    return false;
}

bool KwinInterfaceEntry::write(const QString& interfaces)
{
    m_error.clear();
    if (m_executable.isEmpty()) {
        m_error = QStringLiteral("the program's own path is unknown");
        return false;
    }
    // KWin does not split the Exec value, and a desktop entry would need such characters quoted.
    static const QRegularExpression plainPath(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (!plainPath.match(m_executable).hasMatch()) {
        m_error = QStringLiteral("the program's path %1 has characters an entry cannot hold plainly").arg(m_executable);
        return false;
    }
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).path())) {
        m_error = QStringLiteral("cannot make the folder %1").arg(QFileInfo(file).path());
        return false;
    }
    QSaveFile entry(file);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = entry.errorString();
        return false;
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "NoDisplay=true\n"
                                        "%3=%4\n")
                             .arg(QCoreApplication::applicationName(), m_executable, interfacesKey, interfaces);
    entry.write(text.toUtf8());
    if (!entry.commit()) {
        m_error = entry.errorString();
        return false;
    }
    return true;
}
