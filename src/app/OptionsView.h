#pragma once

#include "app/Settings.h"

#include <QObject>
#include <QSize>
#include <QVariant>

#include <functional>

namespace qv::app {

// The Options dialog as the rest of the program sees it, without holding the form. The dialog keeps
// the state current and answers the requests; with no dialog built the state stays empty and the
// requests reach nobody.
class OptionsView : public QObject {
    Q_OBJECT
public:
    // The dialog is on the screen: the user is deciding, so nothing else changes its settings.
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    // The preview the calendar-area rectangle is measured against; empty without a dialog.
    QSize previewSize() const { return m_previewSize; }
    void setPreviewSize(const QSize& size) { m_previewSize = size; }
    // The background picture the dialog's choices would apply; empty without a dialog.
    QString chosenBackgroundPicture() const { return m_chosenPicture ? m_chosenPicture() : QString(); }
    void setChosenPicture(std::function<QString()> chosen) { m_chosenPicture = std::move(chosen); }

    // The desktop changed a value itself: the dialog shows it as code sets it (no handler takes it
    // for the user's).
    void showValue(qv::settings::Key key, const QVariant& value) { emit valueShown(key, value); }
    // The display now has this many monitors.
    void showMonitorCount(int count) { emit monitorCountShown(count); }
    // The screen or the date changed under the preview: the dialog lays it out or draws it again.
    void layOutPreview() { emit previewLayoutAsked(); }
    void drawPreview() { emit previewAsked(); }

signals:
    void valueShown(qv::settings::Key key, const QVariant& value);
    void monitorCountShown(int count);
    void previewLayoutAsked();
    void previewAsked();
    // Around a change the desktop brings in itself (see TDesktopChangeShown).
    void desktopChangeBegins();
    void desktopChangeEnds();

private:
    bool m_open = false;
    QSize m_previewSize;
    std::function<QString()> m_chosenPicture;
};

OptionsView& optionsView();

} // namespace qv::app

// While the desktop brings in a change it made itself, a dialog shows it as code sets it: no handler
// takes it for the user's, and Apply ends as it began.
class TDesktopChangeShown {
public:
    TDesktopChangeShown() { emit qv::app::optionsView().desktopChangeBegins(); }
    ~TDesktopChangeShown() { emit qv::app::optionsView().desktopChangeEnds(); }
    TDesktopChangeShown(const TDesktopChangeShown&) = delete;
    TDesktopChangeShown& operator=(const TDesktopChangeShown&) = delete;
};
