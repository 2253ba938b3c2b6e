/*
 * Writes a set of background values to the registry and reads them back into the same struct, so
 * that a test can store one, run the program and compare the two with ==. Both directions use the
 * same key and value names, and a new field has to be added to the writer, the reader and the
 * printer alike.
 */
#pragma once

// The user's desktop background as the program keeps it in the registry, for tests that check it
// survives the program's runs unchanged.

#include "platform/registry/Registry.h"

#include <QString>

#include <ostream>

namespace qv::test {

struct BackgroundSettings {
    int mode = 0; // 0 none, 1 picture, 2 pictures folder
    QString picture, folder, folderPicture;
    int position = 0;
    int colour = 0;
    bool operator==(const BackgroundSettings&) const = default;
};

// GoogleTest prints a failed comparison through this; the quotes make an empty path visible, as in
// picture ''.
inline std::ostream& operator<<(std::ostream& out, const BackgroundSettings& b) {
    return out << "mode " << b.mode << ", picture '" << qPrintable(b.picture) << "', folder '" << qPrintable(b.folder)
               << "' / '" << qPrintable(b.folderPicture) << "', position " << b.position << ", colour " << b.colour;
}

inline const QString kCalendarOptionsKey = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar");

// Stores b, with the pictures folder's changer off.
inline void storeBackground(const BackgroundSettings& b) {
    qv::Registry reg;
    reg.openKey(kCalendarOptionsKey, true);
    reg.writeInteger(QStringLiteral("BackgroundMode"), b.mode);
    reg.writeString(QStringLiteral("BackgroundPicturePath"), b.picture);
    reg.writeString(QStringLiteral("BackgroundFolderPath"), b.folder);
    reg.writeString(QStringLiteral("FolderPictureName"), b.folderPicture);
    reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), b.position);
    reg.writeInteger(QStringLiteral("BackgroundColor"), b.colour);
    // This value has no field in the struct, so storedBackground() does not report it and a
    // comparison does not notice a change to it.
    reg.writeBool(QStringLiteral("EnableRotation"), false);
}

inline BackgroundSettings storedBackground() {
    qv::Registry reg;
    BackgroundSettings b;
    // A key that cannot be opened gives the defaults, mode 0 with empty paths, which compare equal
    // to a stored set of defaults.
    if (!reg.openKey(kCalendarOptionsKey, false))
        return b;
    b.mode = reg.readInteger(QStringLiteral("BackgroundMode"));
    b.picture = reg.readString(QStringLiteral("BackgroundPicturePath"));
    b.folder = reg.readString(QStringLiteral("BackgroundFolderPath"));
    b.folderPicture = reg.readString(QStringLiteral("FolderPictureName"));
    b.position = reg.readInteger(QStringLiteral("BackgroundPicturePosition"));
    b.colour = reg.readInteger(QStringLiteral("BackgroundColor"));
    return b;
}

} // namespace qv::test
