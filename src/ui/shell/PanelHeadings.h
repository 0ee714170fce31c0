#pragma once

#include <initializer_list>

class QLabel;
class QWidget;

// The section headings of a panel: the panel's font, a little larger and semi-bold (a heading face of its
// own is not found everywhere).
void UseHeadingFont(const QWidget& panel, std::initializer_list<QLabel*> headings);
