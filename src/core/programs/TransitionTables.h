#pragma once

#include <QString>
#include <QStringList>

// Transition effects 0 to 48 and speeds 0 to 3, as the editor shows them and the program file stores them.
inline constexpr int kEffectCount = 49;
inline constexpr int kSpeedCount = 4;

// "12: Bottom Left Corner of Coverage (straightline)"; a code outside the table gives the name of 0.
QString EffectName(int code);
QStringList EffectNames();

// "N/A", "Slow", "Normal", "Fast"; a code outside the table gives "N/A".
QString SpeedName(int code);
QStringList SpeedNames();

// The decimal number before the first ":" when there is one and it is not the first character; else 0.
int EffectCodeFromText(const QString& effectText);
// The text's position in the speed table; 0 when it is not there.
int SpeedCodeFromText(const QString& speedText);

// What the speed box offers for an effect: "Slow", "Normal", "Fast" for a real effect, "N/A" alone for none.
QStringList SpeedChoicesForEffect(const QString& effectText);
// The speed text kept after the effect changed: the current one when still offered, else "Normal" (or "N/A").
QString SpeedTextForEffect(const QString& effectText, const QString& currentSpeedText);
