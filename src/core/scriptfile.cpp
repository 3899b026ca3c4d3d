#include "core/scriptfile.h"

#include "core/filedescriptor.h"
#include "core/scaletext.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A script is a few lines; anything near this is not one, and reading it whole would hold the window.
constexpr qint64 scriptSizeLimit = 1024 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ScriptFile::ScriptFile(QString path)
    : m_path(std::move(path))
{}

bool ScriptFile::load()
{
    m_refused = false;
    struct stat status = {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0 && errno == ENOENT) {
        m_known = false;
        return true;
    }
    // Without O_NONBLOCK a FIFO nobody writes to would block here for good, before the window shows.
    const FileDescriptor fd(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const auto refuse = [this](const QString& why) {
        m_error = why;
        m_refused = true;
        m_known = false;
        return false;
    };
    if (fd.get() < 0)
        return refuse(systemError(errno));
    if (::fstat(fd.get(), &status) != 0)
        return refuse(systemError(errno));
    // A device (a link to /dev/zero) would never end.
    if (!S_ISREG(status.st_mode))
        return refuse(QCoreApplication::translate("ScriptFile", "to nie jest zwykły plik"));
    if (status.st_size > scriptSizeLimit)
        return refuse(QCoreApplication::translate("ScriptFile", "plik jest większy niż 1 MB"));
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return refuse(file.errorString());
    // The file may grow while it is read; what is past the limit is not read at all.
    const QByteArray bytes = file.read(scriptSizeLimit + 1);
    if (bytes.size() > scriptSizeLimit)
        return refuse(QCoreApplication::translate("ScriptFile", "plik jest większy niż 1 MB"));
    take(bytes);
    return true;
}

void ScriptFile::take(const QByteArray& fileBytes)
{
    QByteArray bytes = fileBytes;
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    m_bytes = bytes;
    m_text = decodeScaleText(bytes);
    m_shown = m_text;
    m_known = true;
}

bool ScriptFile::unchanged(const QString& memoText) const
{
    return m_known && (memoText == m_text || memoText == m_shown);
}

QByteArray ScriptFile::bytesFor(const QString& memoText) const
{
    return unchanged(memoText) ? m_bytes : memoText.toUtf8();
}

bool ScriptFile::save(const QString& memoText)
{
    if (m_refused || unchanged(memoText))
        return true;
    QByteArray bytes = memoText.toUtf8();
    bytes.replace('\n', "\r\n");
    if (!bytes.isEmpty())
        bytes += "\r\n";
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // A write the disk cuts short can pass for a whole one in the buffered device, so what reached the
    // file is measured before the old file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        m_error = file.error() != QFileDevice::NoError
                      ? file.errorString()
                      : QCoreApplication::translate("ScriptFile", "nie zapisano całości (brak miejsca na dysku?)");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    take(bytes);
    return true;
}
