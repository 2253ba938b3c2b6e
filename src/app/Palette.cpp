#include "app/Palette.h"

#include "app/ColorScheme.h"
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QPalette>

TColor PaletteFaceColor = 0;
TColor PaletteInfoColor = 0;
TColor PaletteShadowColor = 0;
TColor PaletteBorderColor = 0;
TColor PaletteHighlightColor = 0;
TColor PaletteGlyphColor = 0;
TColor PaletteTextColor = 0;
TColor PaletteContentColor = 0;
TColor PaletteTabTextColor = 0;
TColor PaletteTabActiveTextColor = 0;
TColor PaletteTabHotTextColor = 0;
TColor PaletteListColor = 0;
TColor PaletteSelectionColor = 0;
TColor PaletteListTextColor = 0;
TColor PaletteSelectionTextColor = 0;

namespace {

TColor systemColor(QPalette::ColorGroup group, QPalette::ColorRole role) {
    return qv::fromQColor(QApplication::palette().color(group, role));
}
TColor systemColor(QPalette::ColorRole role) {
    return systemColor(QPalette::Active, role);
}

void readInto(const qv::Skin& skin, const char* group, const char* name, TColor& target) {
    if (auto v = skin.property(QLatin1String(group), QLatin1String(name)))
        target = *v;
}

} // namespace

void LoadColorPalette(const QString& SkinName, bool Native) {
    if (Native) {
        PaletteFaceColor = systemColor(QPalette::Button);
        PaletteInfoColor = systemColor(QPalette::Light);
        PaletteShadowColor = systemColor(QPalette::Mid);
        PaletteBorderColor = systemColor(QPalette::Dark);
        PaletteHighlightColor = systemColor(QPalette::Light);
        PaletteGlyphColor = systemColor(QPalette::Disabled, QPalette::Text);
        PaletteTextColor = systemColor(QPalette::WindowText);
        PaletteContentColor = systemColor(QPalette::Button);
        PaletteTabTextColor = systemColor(QPalette::WindowText);
        PaletteTabActiveTextColor = systemColor(QPalette::WindowText);
        PaletteTabHotTextColor = systemColor(QPalette::WindowText);
        PaletteListColor = systemColor(QPalette::Base);
        PaletteSelectionColor = systemColor(QPalette::Highlight);
        PaletteListTextColor = systemColor(QPalette::WindowText);
        PaletteSelectionTextColor = systemColor(QPalette::HighlightedText);
        return;
    }
    const qv::Skin* skin = qv::SkinLibrary::find(SkinName);
    if (!skin)
        return;
    // The shadow source is picked by the controller's skin, which is the one SetWindowColor passes.
    const QString current = cxLookAndFeelController1.SkinName;
    if (skin->hasGroup(QStringLiteral("Editors"))) {
        readInto(*skin, "Editors", "BackgroundDisabledColor", PaletteFaceColor);
        readInto(*skin, "Editors", "BackgroundColor", PaletteInfoColor);
        readInto(*skin, "Editors", "BevelShapeColor1", PaletteBorderColor);
        readInto(*skin, "Editors", "BevelShapeColor2", PaletteHighlightColor);
        if (PaletteHighlightColor == clDefault || PaletteHighlightColor == clNone)
            PaletteHighlightColor = clWhite;
        readInto(*skin, "Editors", "CalendarDayTextColor", PaletteTextColor);
        readInto(*skin, "Editors", "CalendarDayTextColor", PaletteGlyphColor);
        const char* shadow = "TrackBarTickColor";
        if (current == QLatin1String("Coffee") || current == QLatin1String("iMaginary") ||
            current == QLatin1String("MoneyTwins"))
            shadow = "BreadcrumbEditBorderFocusedColor";
        else if (current == QLatin1String("Foggy"))
            shadow = "BevelShapeColor1";
        readInto(*skin, "Editors", shadow, PaletteShadowColor);
    }
    if (skin->hasGroup(QStringLiteral("Docking"))) {
        readInto(*skin, "Docking", "TabHeaderTextColor", PaletteTabTextColor);
        readInto(*skin, "Docking", "TabHeaderTextColorActive", PaletteTabActiveTextColor);
        PaletteTabHotTextColor = PaletteTabTextColor;
    }
    if (auto content = skin->color(QStringLiteral("ContentColor")))
        PaletteContentColor = *content;
    PaletteListColor = PaletteInfoColor;
    PaletteListTextColor = PaletteTextColor;
    PaletteSelectionColor = systemColor(QPalette::Highlight);
    PaletteSelectionTextColor = systemColor(QPalette::HighlightedText);

    if (current == QLatin1String("Office2010Blue"))
        PaletteFaceColor = PaletteContentColor;
    else if (current == QLatin1String("Office2007Black"))
        PaletteShadowColor = 0x00545454;
    else if (current == QLatin1String("Office2007Silver"))
        PaletteShadowColor = 0x00A7958D;
    else if (current == QLatin1String("Office2010Silver"))
        PaletteShadowColor = 0x00B9B1AB;
}

QColor paletteColor(TColor c) {
    const QColor q = qv::toQColor(c);
    return q.isValid() ? q : QColor(Qt::black);
}
