/*
 * Fills and hands out the one set of colours the program's own painting reads. A load takes one of
 * two paths: native mode copies each entry from the application's Qt palette and returns, while
 * skin mode overwrites the entries the skin defines, derives the list colours from them and ends
 * with adjustments for particular skins. The palette is shared and changed in place, so an entry
 * the skin path doesn't reach keeps the value of the load before. Painting code turns an entry
 * into a QColor at the point of use.
 */
#include "app/Palette.h"

#include "app/ColorScheme.h"
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QPalette>

TColorPalette& colorPalette() {
    static TColorPalette palette;
    return palette;
}

namespace {

TColor systemColor(QPalette::ColorGroup group, QPalette::ColorRole role) {
    return qv::fromQColor(QApplication::palette().color(group, role));
}
TColor systemColor(QPalette::ColorRole role) {
    return systemColor(QPalette::Active, role);
}

// When the skin lacks the property, the target is left alone rather than reset, so it still holds
// what the previous load put there.
void readInto(const qv::Skin& skin, const char* group, const char* name, TColor& target) {
    if (auto v = skin.property(QLatin1String(group), QLatin1String(name)))
        target = *v;
}

} // namespace

void LoadColorPalette(const QString& SkinName, bool Native) {
    TColorPalette& p = colorPalette();
    if (Native) {
        p.FaceColor = systemColor(QPalette::Button);
        p.InfoColor = systemColor(QPalette::Light);
        p.ShadowColor = systemColor(QPalette::Mid);
        p.BorderColor = systemColor(QPalette::Dark);
        p.HighlightColor = systemColor(QPalette::Light);
        p.GlyphColor = systemColor(QPalette::Disabled, QPalette::Text);
        p.TextColor = systemColor(QPalette::WindowText);
        p.ContentColor = systemColor(QPalette::Button);
        p.TabTextColor = systemColor(QPalette::WindowText);
        p.TabActiveTextColor = systemColor(QPalette::WindowText);
        p.TabHotTextColor = systemColor(QPalette::WindowText);
        p.ListColor = systemColor(QPalette::Base);
        p.SelectionColor = systemColor(QPalette::Highlight);
        p.ListTextColor = systemColor(QPalette::WindowText);
        p.SelectionTextColor = systemColor(QPalette::HighlightedText);
        return;
    }
    const qv::Skin* skin = qv::SkinLibrary::find(SkinName);
    if (!skin)
        return;
    // The shadow source is picked by the controller's skin, which is the one SetWindowColor passes.
    const QString current = lookAndFeelController().SkinName;
    if (skin->hasGroup(QStringLiteral("Editors"))) {
        readInto(*skin, "Editors", "BackgroundDisabledColor", p.FaceColor);
        readInto(*skin, "Editors", "BackgroundColor", p.InfoColor);
        readInto(*skin, "Editors", "BevelShapeColor1", p.BorderColor);
        readInto(*skin, "Editors", "BevelShapeColor2", p.HighlightColor);
        // Neither of these two values names a concrete colour to draw with, so white stands in for
        // them.
        if (p.HighlightColor == clDefault || p.HighlightColor == clNone)
            p.HighlightColor = clWhite;
        readInto(*skin, "Editors", "CalendarDayTextColor", p.TextColor);
        readInto(*skin, "Editors", "CalendarDayTextColor", p.GlyphColor);
        const char* shadow = "TrackBarTickColor";
        if (current == QLatin1String("Coffee") || current == QLatin1String("iMaginary") ||
            current == QLatin1String("MoneyTwins"))
            shadow = "BreadcrumbEditBorderFocusedColor";
        else if (current == QLatin1String("Foggy"))
            shadow = "BevelShapeColor1";
        readInto(*skin, "Editors", shadow, p.ShadowColor);
    }
    if (skin->hasGroup(QStringLiteral("Docking"))) {
        readInto(*skin, "Docking", "TabHeaderTextColor", p.TabTextColor);
        readInto(*skin, "Docking", "TabHeaderTextColorActive", p.TabActiveTextColor);
        // Under a skin a hot tab has the same text colour as a normal one; only the active tab can
        // differ.
        p.TabHotTextColor = p.TabTextColor;
    }
    if (auto content = skin->color(QStringLiteral("ContentColor")))
        p.ContentColor = *content;
    // These copies must come after the Editors group is read, or they would take the colours of
    // the previous load. The selection colours come from the system even under a skin.
    p.ListColor = p.InfoColor;
    p.ListTextColor = p.TextColor;
    p.SelectionColor = systemColor(QPalette::Highlight);
    p.SelectionTextColor = systemColor(QPalette::HighlightedText);

    // Runs last because it overrides values read above: FaceColor needs the new ContentColor, and
    // an earlier ShadowColor would be overwritten by the Editors group. The constants are in blue,
    // green, red order: 0x00A7958D is red 141, green 149, blue 167.
    if (current == QLatin1String("Office2010Blue"))
        p.FaceColor = p.ContentColor;
    else if (current == QLatin1String("Office2007Black"))
        p.ShadowColor = 0x00545454;
    else if (current == QLatin1String("Office2007Silver"))
        p.ShadowColor = 0x00A7958D;
    else if (current == QLatin1String("Office2010Silver"))
        p.ShadowColor = 0x00B9B1AB;
}

// A value that gives no valid QColor comes out black, so callers needn't check the result.
QColor paletteColor(TColor c) {
    const QColor q = qv::toQColor(c);
    return q.isValid() ? q : QColor(Qt::black);
}
