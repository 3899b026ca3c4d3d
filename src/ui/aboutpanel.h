#pragma once

#include "platform/keyboardinjector.h"

#include <QWidget>

#include <memory>

namespace Ui {
class AboutPanel;
}

// The About page: the product and its version, the licence, where the documentation lies, and which
// way this session types and why; nothing the program cannot vouch for.
class AboutPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPanel(QWidget* parent = nullptr);
    ~AboutPanel() override;

    // Which way the keys go out. A user whose results do not arrive, or arrive only in some windows,
    // learns here why; support learns which desktop service to look at.
    void setTypingRoute(const KeyboardInjector& keyboard);
    // The sentence for a route; platformName is Qt's platform plugin, which tells where the window is.
    static QString typingRouteText(std::optional<KeyboardBackend> backend, KeyboardInjector::Reach reach,
                                   const QString& platformName);

    // There is no web address to open; the banner and this page lead to the documentation instead.
    static void openDocumentation();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();

    std::unique_ptr<Ui::AboutPanel> m_ui;
    std::optional<KeyboardBackend> m_backend;
    KeyboardInjector::Reach m_reach = KeyboardInjector::Reach::NoWindow;
};
