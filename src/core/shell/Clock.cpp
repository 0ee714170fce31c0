/*
 * Supplies one process-wide clock, a function-local static that reads Qt's current local
 * date-time.
 */
#include "Clock.h"

namespace {

class ComputerClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock& SystemClock()
{
    static const ComputerClock clock;
    return clock;
}
