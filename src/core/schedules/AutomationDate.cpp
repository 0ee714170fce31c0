#include "AutomationDate.h"

#include <cmath>

namespace {
constexpr double kHalfSecondInDays = 0.5 / 86400.0;
}

bool AutomationDate::operator==(const AutomationDate& other) const
{
    if (m_status == Status::Null || other.m_status == Status::Null)
        return m_status == other.m_status;
    if (!isValid() || !other.isValid())
        return false;
    return std::fabs(m_days - other.m_days) < kHalfSecondInDays;
}
