// The page test host: the program's documents under its origin and security policy, in the
// web engine the program ships with, with a stand-in shell behind the program's bridge. The
// page tests drive it over DevTools (QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:PORT).
// Usage: page-test-host [FOLDER]  (test documents to serve beside the embedded ones)
#include "fixture_scheme.h"
#include "platform/process_setup.h"
#include "stand_in_page.h"

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char* argv[])
{
    configureProcess();
    ui_scheme::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    // Off the record: each host starts with empty page storage.
    QWebEngineProfile profile;
    FixtureSchemeHandler scheme(application.arguments().value(1));
    profile.installUrlSchemeHandler(ui_scheme::kScheme, &scheme);

    QWebEngineView view;
    auto* page = new StandInPage(&profile, &view);
    view.setPage(page);
    view.setContextMenuPolicy(Qt::NoContextMenu);
    view.resize(480, 760);
    // A script-free document of the origin, so that the tests find a page to drive.
    view.setUrl(ui_scheme::urlOf(QStringLiteral("img/mark.png")));
    view.show();
    // The view, and with it the page, goes before the profile.
    return application.exec();
}
