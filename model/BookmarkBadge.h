#pragma once
// The bookmark badge on the label images of bookmarked persons, families and media.

#include <QImage>

// A null image answers "BookmarkedIcon.png" itself; otherwise a copy of the image with the badge
// drawn 10 by 10 into its lower right corner.
QImage addBookmarkedImageToLabelImage(const QImage &image);
