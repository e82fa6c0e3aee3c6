#pragma once

#include <QWebEngineView>

#include "core/pocket.h"

class QWebEngineProfile;
class QWebChannel;
class PageBridge;
class PulseOverlay;
class ReadoutOverlay;
namespace pulse {
struct Place;
}
namespace readout {
struct Place;
}

// A frameless, transparent, fixed-size window showing one served document. Close requests
// never close it: they are reported, and the owner decides. Until its document has loaded,
// showing it waits for the load, so it never appears empty.
class WebWindow : public QWebEngineView {
    Q_OBJECT
public:
    struct Definition {
        QString label;
        QString document;
        QString title;
        QSize initialSize;
        int cardRadius = 0;  // the corner radius of the page's card, logical pixels
    };

    WebWindow(const Definition& definition, QWebEngineProfile* profile, PageBridge* bridge);

    const QString& label() const { return label_; }
    void loadDocument();
    void setAlwaysOnTop(bool on);
    bool alwaysOnTop() const { return alwaysOnTop_; }
    void setVisible(bool visible) override;
    void placePulse(const pulse::Place& place);
    bool placeReadout(const readout::Place& place);  // whether the program draws it
    void followPocket(const Pocket& record);

signals:
    void closeRequested();
    void moved();
    void menuRequested();
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;  // the page's widget gets the filter

private:
    QString label_;
    QString document_;
    PulseOverlay* pulse_;      // a child
    ReadoutOverlay* readout_;  // a child
    bool alwaysOnTop_ = false;
    bool loaded_ = false;
    bool showWhenLoaded_ = false;
};
