#pragma once
// The one list of 25 x 25 pictures shared by the image buttons and menus, addressed by index.
// The pictures are drawn by the program itself. Indexes:
//   0 play, 1 playing (pause sign), 2 recording, 3 record idle, 4 search, 5 add favourite,
//   6 remove favourite, 8 restore window, 9 information, 10 exit, 11-18, 24, 26 the search
//   services, 20 genre menu, 21 sound off, 22 sound on, 23 refresh, 25 chat.
// 7 and 19 are not used and give an empty picture, as does any index outside the list.

#include <QIcon>
#include <QPixmap>

constexpr int kButtonImageSize = 25;
constexpr int kButtonImageCount = 27;

QPixmap buttonPixmap(int index);
QIcon buttonImage(int index);
