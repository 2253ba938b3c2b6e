#pragma once

#include <QString>

// The pictures folder into the "Current Picture:" list (first picture chosen), and a picture's
// index in that list (-1 when absent).
void LoadFolderPictureList(const QString& folder);
int FolderPictureListIndex(const QString& name);
