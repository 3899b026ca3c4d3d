#include "core/programinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace ProgramInfo {

namespace {

QByteArray executableFolder()
{
    const QByteArray program = executablePath();
    const qsizetype slash = program.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : program.left(slash);
}

bool decodesWithoutLoss(const QByteArray& name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QByteArray documentationFolderName()
{
    // Relative to the program's resolved folder rather than a fixed prefix, so that an unpacked or
    // relocated copy finds its own documentation and no build machine's path is kept in the program.
    // The build tree's README is a link into the sources, whose folder holds the rest of the documentation.
    const QByteArray readme = executableFolder() + "/" KWELTA_DOC_FROM_PROGRAM "/README.md";
    char resolved[PATH_MAX];
    if (!realpath(readme.constData(), resolved))
        return {};
    const QByteArray file(resolved);
    return file.left(qMax(qsizetype(1), file.lastIndexOf('/')));
}

} // namespace

QString version()
{
    return QStringLiteral(KWELTA_VERSION);
}

QString title()
{
    return titleFor(version());
}

QString titleFor(const QString& version)
{
    const QStringList parts = version.split(u'.');
    if (parts.size() != 3)
        return QStringLiteral("Kwelta v") + version;
    return QStringLiteral("Kwelta v%1.%2R%3").arg(parts.at(0), parts.at(1), parts.at(2));
}

QString documentationFolder()
{
    return QFile::decodeName(documentationFolderName());
}

QUrl documentationUrl()
{
    const QByteArray folder = documentationFolderName();
    if (folder.isEmpty())
        return {};
    return fileUrl(folder);
}

QUrl fileUrl(const QByteArray& path)
{
    // QByteArray's encoding, not QUrl's, which takes a QString and so would decode the bytes first.
    return QUrl(QString::fromLatin1("file://" + path.toPercentEncoding("/")));
}

QByteArray executablePath()
{
    // Read once, as Qt reads its own answer once: the link follows the file if it is moved, and every
    // part of the program must see the one folder it started from.
    static const QByteArray path = [] {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = readlink("/proc/self/exe", link.data(), size_t(link.size()));
        if (length > 0 && length < link.size()) {
            link.truncate(length);
            return link;
        }
        // Without /proc there is nothing better than Qt's decoded answer.
        return QFile::encodeName(QCoreApplication::applicationFilePath());
    }();
    return path;
}

QString folderPath()
{
    static const QString path = [] {
        const QByteArray folder = executableFolder();
        if (decodesWithoutLoss(folder))
            return QFile::decodeName(folder);
        // Held for good on purpose: every later path into the folder goes through it. O_PATH reads and
        // writes nothing by itself; what is opened through the link keeps the folder's own permissions.
        const int descriptor = open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return QFile::decodeName(folder);
        return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    }();
    return path;
}

bool isPackagedFolder(const QByteArray& folder, const QString& packageLists)
{
    if (folder == "/usr" || folder.startsWith("/usr/"))
        return true;
    // A folder dpkg made belongs to root; a build or unpacked copy belongs to whoever made it, and then
    // the lists (some 10 MB on a desktop system) need not be read at every start.
    struct stat status = {};
    if (::stat(folder.constData(), &status) != 0 || status.st_uid != 0)
        return false;
    // dpkg names every folder a package made on a line of its own, so a whole line is looked for.
    const QByteArray line = '\n' + folder + '\n';
    QDirIterator lists(packageLists, {QStringLiteral("*.list")}, QDir::Files);
    while (lists.hasNext()) {
        QFile list(lists.next());
        if (!list.open(QIODevice::ReadOnly))
            continue;
        const QByteArray names = '\n' + list.readAll();
        if (names.contains(line))
            return true;
    }
    return false;
}

bool runsFromPackagedFolder()
{
    static const bool packaged = isPackagedFolder(executableFolder());
    return packaged;
}

QString readableName(const QString& path)
{
    const QString folder = folderPath();
    if (!folder.startsWith(QStringLiteral("/proc/self/fd/")) || !path.startsWith(folder) ||
        (path.size() > folder.size() && path.at(folder.size()) != u'/'))
        return path;
    return QFile::decodeName(executableFolder()) + path.mid(folder.size());
}

} // namespace ProgramInfo
