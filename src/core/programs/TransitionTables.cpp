/*
 * Maps transition effect and speed codes to the texts the editor shows, and maps those texts back
 * to codes, using two fixed tables indexed by code. NameAt reads one name, falling back to entry 0
 * for any code outside the table, and AllNames copies a whole table into a list. Reading back
 * differs by kind: an effect code is the number before the colon in its text, while a speed code
 * is the text's position in the speed list. The speed choices depend on the chosen effect, and
 * only "0: No Effect" is paired with "N/A".
 */
#include "TransitionTables.h"

#include "shell/NumberText.h"

#include <array>

namespace {

// Each entry's position equals the number before its colon, which is what lets EffectCodeFromText
// turn a shown name back into the code that indexes this table.
constexpr std::array<const char*, kEffectCount> kEffectNames = {
    "0: No Effect",
    "1: Random Effect",
    "2: Left Unveil",
    "3: Right Unveil",
    "4: Upper Unveil",
    "5: Bottom Unveil",
    "6: Upper Left Corner of Coverage (slash)",
    "7: Upper Right Corner of Coverage (slash)",
    "8: Bottom Left Corner of Coverage (slash)",
    "9: Bottom Right Corner of Coverage (slash)",
    "10: Upper Left Corner of Coverage (straightline)",
    "11: Upper Right Corner of Coverage (straightline)",
    "12: Bottom Left Corner of Coverage (straightline)",
    "13: Bottom Right Corner of Coverage (straightline)",
    "14: Horizontal Shutter",
    "15: Vertical Shutter",
    "16: Divide Left to Right",
    "17: Divide Top to Bottom",
    "18: Closed Left to Right",
    "19: Closed Top to Bottom",
    "20: Scroll Up",
    "21: Scroll Down",
    "22: Scroll Left",
    "23: Scroll Right",
    "24: Scroll Left Up Corner",
    "25: Scroll Right Up Corner",
    "26: Scroll Left Down Corner",
    "27: Scroll Right Down Corner",
    "28: Mosaic (small)",
    "29: Mosaic (medium)",
    "30: Mosaic (big)",
    "31: Gradual Change",
    "32: Rotation Right 360",
    "33: Rotation Left 360",
    "34: Rotation Right 180",
    "35: Rotation Left 180",
    "36: Rotation Right 90",
    "37: Rotation Left 90",
    "38: From Small to Big (middle)",
    "39: From Small to Big Upper (left)",
    "40: From Small to Big Upper (right)",
    "41: From Small to Big Under (right)",
    "42: From Small to Big Under (left)",
    "43: Center to Around (rectangle)",
    "44: Around to Center (rectangle)",
    "45: Center to Around (diamond)",
    "46: Around to Center (diamond)",
    "47: Center to Around (cross)",
    "48: Around to Center (cross)",
};

// The index is the stored speed code, so this order is what SpeedCodeFromText relies on: 0 is the
// no-effect value and 1 to 3 are the real speeds.
constexpr std::array<const char*, kSpeedCount> kSpeedNames = {"N/A", "Slow", "Normal", "Fast"};

template <std::size_t N> QString NameAt(const std::array<const char*, N>& names, int code)
{
    // A code below 0 or at or past N, such as -1 or 49 for effects, reads entry 0, so a bad stored
    // value shows as "No Effect" or "N/A" rather than indexing past the array.
    return QString::fromLatin1(names[code >= 0 && code < static_cast<int>(N) ? code : 0]);
}

template <std::size_t N> QStringList AllNames(const std::array<const char*, N>& names)
{
    QStringList all;
    for (const char* name : names)
        all.append(QString::fromLatin1(name));
    return all;
}

} // namespace

QString EffectName(int code)
{
    return NameAt(kEffectNames, code);
}

QStringList EffectNames()
{
    return AllNames(kEffectNames);
}

QString SpeedName(int code)
{
    return NameAt(kSpeedNames, code);
}

QStringList SpeedNames()
{
    return AllNames(kSpeedNames);
}

int EffectCodeFromText(const QString& effectText)
{
    const qsizetype colon = effectText.indexOf(u':');
    // For "12: Bottom Left Corner of Coverage (straightline)" the colon is at 2, so "12" goes to
    // LeadingInt. Text with no colon, or with a colon as its first character, gives 0, the
    // no-effect code.
    return colon > 0 ? LeadingInt(effectText.left(colon)) : 0;
}

int SpeedCodeFromText(const QString& speedText)
{
    // The match is exact and case-sensitive, so "normal" gives 0 rather than 2.
    const qsizetype at = SpeedNames().indexOf(speedText);
    return at < 0 ? 0 : static_cast<int>(at);
}

QStringList SpeedChoicesForEffect(const QString& effectText)
{
    // Only the exact no-effect text gets "N/A". Any other text, even one that is not in the effect
    // table, is offered the three real speeds.
    if (effectText == EffectName(0))
        return {SpeedName(0)};
    return {SpeedName(1), SpeedName(2), SpeedName(3)};
}

QString SpeedTextForEffect(const QString& effectText, const QString& currentSpeedText)
{
    const QStringList choices = SpeedChoicesForEffect(effectText);
    // A single choice means no effect, so the speed is forced to "N/A" whatever was selected
    // before.
    if (choices.size() == 1)
        return choices.front();
    // For example, changing from "0: No Effect" to "2: Left Unveil" with "N/A" selected finds
    // "N/A" missing from the choices, so "Normal" is used.
    return choices.contains(currentSpeedText) ? currentSpeedText : SpeedName(2);
}
