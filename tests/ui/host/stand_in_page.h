#pragma once

#include "platform/locked_page.h"
#include "platform/page_bridge.h"

#include <QHash>

// The program's locked page with a stand-in shell behind its bridge: each command goes to the
// script `window.__deskStandIn` that the test installed in the page, and that script answers,
// and emits events, through console messages carrying a private prefix.
class StandInPage : public LockedPage {
    Q_OBJECT
public:
    explicit StandInPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    void relay(const QString& command, const QString& argsJson, PageBridge::Reply reply);
    void answer(const QString& messageJson);

    PageBridge* bridge_;  // owned by the page's channel
    QHash<int, PageBridge::Reply> pending_;
    int nextTag_ = 1;
};
