#pragma once

#include "platform/core/Colors.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QPainter;

namespace qv {

// States an element can be drawn in.
enum class SkinState { Normal = 0, Hot, Pressed, Active, Disabled };

// One paintable part of a skin (a button, a caption, a frame edge...). It draws itself as a
// rounded, vertically shaded box with an optional gloss and glyph, per state.
class SkinElement {
public:
    struct Look {
        QColor top, bottom, border, text;
        int gloss = 0; // percent of white laid over the upper half
    };

    QString name() const { return m_name; }
    // The element's natural size (frame thickness, close-button box); empty when it has none.
    QSize size() const { return m_size; }
    QColor textColor(SkinState state = SkinState::Normal) const { return look(state).text; }
    const Look& look(SkinState state) const { return m_looks[static_cast<int>(state)]; }

    void draw(QPainter& painter, const QRect& rect, SkinState state = SkinState::Normal) const;
    // The element alone on a transparent ARGB image of the given size.
    QImage render(const QSize& size, SkinState state = SkinState::Normal) const;

private:
    friend class Skin;
    QString m_name;
    QSize m_size;
    int m_radius = 0;
    QString m_glyph; // "", "cross"
    std::array<Look, 5> m_looks;
};

// One colour scheme: named groups of colour properties, skin-level colours and elements.
class Skin {
public:
    // Reads a skin data file; nullopt (with the reason in *error) when it is not one.
    static std::optional<Skin> load(const QString& path, QString* error = nullptr);
    static std::optional<Skin> parse(const QString& text, QString* error = nullptr);

    QString name() const { return m_name; }
    int order() const { return m_order; }
    bool hasGroup(const QString& group) const;
    // A group property as the program stores colours (clDefault, clNone or 0x00BBGGRR).
    std::optional<TColor> property(const QString& group, const QString& name) const;
    // A skin-level colour ("ContentColor").
    std::optional<TColor> color(const QString& name) const;
    const SkinElement* element(const QString& group, const QString& name) const;

private:
    QString m_name;
    int m_order = 1000;
    QHash<QString, QHash<QString, TColor>> m_groups; // lower-case keys
    QHash<QString, TColor> m_colors;
    QHash<QString, std::shared_ptr<SkinElement>> m_elements; // "group/element", lower case
};

// The installed skins: every *.skin file of the program folder's Skins folder, in their order.
class SkinLibrary {
public:
    static const QList<Skin>& skins();
    static const Skin* find(const QString& name);
    // Names in order; "UserSkin" is a user's own file and is left out.
    static QStringList names();
    // Reads the skins again from another folder (tests) or, with an empty path, the program's.
    static void reload(const QString& folder = {});
};

} // namespace qv

// The named element of a group of a skin, or nullptr when the skin, the group or the element is
// missing. Names compare without regard to case. The element lives as long as the skin library.
const qv::SkinElement* GetSkinElement(const QString& SkinName, const QString& GroupName, const QString& ElementName);

// Convenience for drawing code that works on pictures: the element rendered at the given size,
// or a null image when it does not exist.
QImage RenderSkinElement(const QString& SkinName, const QString& GroupName, const QString& ElementName,
                         const QSize& Size, qv::SkinState State = qv::SkinState::Normal);
