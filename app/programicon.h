#pragma once
// The program's own icon (window, tray, about box), drawn from resources/icons/zarlo-radio.svg
// at the usual sizes and built into the program.

#include <QIcon>

QIcon programIcon();
