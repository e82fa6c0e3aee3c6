#pragma once

#include "platform/ui_scheme.h"

#include <QDir>

// The program's scheme handler, which also serves the documents that a test wrote to a folder,
// under the same origin. The embedded documents always win: a test adds pages, never changes them.
class FixtureSchemeHandler : public UiSchemeHandler {
    Q_OBJECT
public:
    explicit FixtureSchemeHandler(QString folder)
        : folder_(std::move(folder))
    {
    }
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString folder_;
};
