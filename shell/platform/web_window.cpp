/*
 * Shows one served document in a frameless, fixed-size view and reports close, move, menu and show
 * to its owner. Showing waits on loaded_ until loadFinished, and the overlays are cleared whenever
 * a load starts or the renderer dies. Zoom keys and Ctrl-wheel are swallowed by a filter on the
 * child widgets, and every show sets the window-manager hints again.
 */
#include "platform/web_window.h"

#include "platform/locked_page.h"
#include "platform/page_bridge.h"
#include "platform/pulse_overlay.h"
#include "platform/readout_overlay.h"
#include "platform/ui_scheme.h"
#include "platform/window_hints.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <utility>

WebWindow::WebWindow(const Definition& definition, QWebEngineProfile* profile, PageBridge* bridge)
    : label_(definition.label)
    , document_(definition.document)
    , pulse_(new PulseOverlay(this))
    , readout_(new ReadoutOverlay(this))
{
    // A frameless tool window without shadow; the translucent background lets what the page leaves
    // unpainted show through.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(definition.title);
    // Never the browser's menu; the owner may show its own.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this] { emit menuRequested(); });
    setFixedSize(definition.initialSize);

    auto* page = new LockedPage(ui_scheme::urlOf(document_), profile, this);
    // The bridge is connected before the page is set on the view and before any document loads.
    connectBridge(*page, bridge);
    setPage(page);

    // A new document, or a renderer that went down, has no dot or digits until its page says so.
    const auto stopOverlays = [this] {
        pulse_->place({});
        readout_->place({});
    };
    connect(page, &QWebEnginePage::loadStarted, this, stopOverlays);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, stopOverlays);
    // Marks the document loaded and shows the window if a show arrived meanwhile; std::exchange
    // clears that request so it is honoured once.
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        loaded_ = true;
        if (std::exchange(showWhenLoaded_, false))
            show();
    });
}

void WebWindow::loadDocument()
{
    setUrl(ui_scheme::urlOf(document_));
}

void WebWindow::setAlwaysOnTop(bool on)
{
    alwaysOnTop_ = on;
    // On the native window as it is: changing the toolkit's flags would replace it.
    winId();
    // winId() above creates the native window, so the handle exists even before the first show.
    if (QWindow* handle = windowHandle())
        keepAbove(*handle, on);
}

void WebWindow::setVisible(bool visible)
{
    // Example: show() before loadFinished sets showWhenLoaded_ and returns; a hide() before the
    // load ends clears it, so loadFinished then shows nothing.
    if (visible && !loaded_) {
        showWhenLoaded_ = true;
        return;
    }
    if (!visible)
        showWhenLoaded_ = false;
    QWebEngineView::setVisible(visible);
}

void WebWindow::placePulse(const pulse::Place& place)
{
    pulse_->place(place);
}

bool WebWindow::placeReadout(const readout::Place& place)
{
    return readout_->place(place);
}

void WebWindow::followPocket(const Pocket& record)
{
    readout_->follow(record);
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A widget has no page zoom: a zoomed card would overflow its fixed-size window and leave
    // the program's drawings beside what they belong to.
    if (event->type() == QEvent::Wheel && static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier))
        return true;
    // ShortcutOverride is swallowed too, so Ctrl with plus, minus, equals or zero is neither typed
    // into the page nor taken as a shortcut.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers().testFlag(Qt::ControlModifier) &&
            (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus || key->key() == Qt::Key_Equal || key->key() == Qt::Key_0))
            return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void WebWindow::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    // Only widget children get the filter, from the moment they are added, since the page's input
    // goes to them.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

void WebWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    emit closeRequested();
}

void WebWindow::moveEvent(QMoveEvent* event)
{
    QWebEngineView::moveEvent(event);
    emit moved();
}

void WebWindow::showEvent(QShowEvent* event)
{
    QWebEngineView::showEvent(event);
    // Each show sets the hints again, with the always-on-top choice that setAlwaysOnTop stored.
    if (QWindow* handle = windowHandle()) {
        keepOffTaskbar(*handle);
        keepAbove(*handle, alwaysOnTop_);
        limitWindowActions(*handle);
    }
    emit shown();
}
