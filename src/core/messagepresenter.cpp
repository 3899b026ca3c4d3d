#include "core/messagepresenter.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(messagesLog, "kwelta.messages", QtWarningMsg)

// Without a user interface nobody can answer, so a question gets the answer that changes nothing.
class LoggingPresenter final : public MessagePresenter
{
public:
    Answer show(QObject*, const QString& text, const QString& caption, Icon, Buttons buttons) override
    {
        MessagePresenter::log(text, caption);
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
};

MessagePresenter* installed = nullptr;
MessagePresenter* standard = nullptr;
bool nobodyAnswers = false;

} // namespace

MessagePresenter& MessagePresenter::current()
{
    static LoggingPresenter logging;
    if (installed)
        return *installed;
    return standard && !nobodyAnswers ? *standard : logging;
}

void MessagePresenter::install(MessagePresenter* presenter)
{
    installed = presenter;
}

void MessagePresenter::setStandard(MessagePresenter* presenter)
{
    standard = presenter;
}

void MessagePresenter::setUnattended()
{
    nobodyAnswers = true;
}

bool MessagePresenter::unattended()
{
    return nobodyAnswers;
}

void MessagePresenter::log(const QString& text, const QString& caption)
{
    qCWarning(messagesLog).noquote() << caption << ":" << text;
}
